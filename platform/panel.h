#pragma once

#include <QWidget>

namespace platform {

// A panel in the window's colour with up to two bevels, each one pixel wide: the outer
// one along the panel's edge, the inner one just inside it. Children lie over it.
class TPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(Bevel bevelOuter READ BevelOuter WRITE SetBevelOuter)
    Q_PROPERTY(Bevel bevelInner READ BevelInner WRITE SetBevelInner)

public:
    enum Bevel { None, Lowered, Raised };
    Q_ENUM(Bevel)

    explicit TPanel(QWidget* parent = nullptr);

    Bevel BevelOuter() const { return outer_; }
    void SetBevelOuter(Bevel bevel);

    Bevel BevelInner() const { return inner_; }
    void SetBevelInner(Bevel bevel);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Bevel outer_ = Raised;
    Bevel inner_ = None;
};

} // namespace platform
