#pragma once

#include <QPixmap>
#include <QWidget>

// A picture box: shows one picture from its top-left corner, either at the picture's own
// size (cut off by the box) or stretched to the box, optionally keeping its proportions.
// It paints no background of its own, so transparent pixels show whatever lies beneath.
class TImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QPixmap picture READ Picture WRITE setPicture)
    Q_PROPERTY(bool stretch READ Stretch WRITE setStretch)
    Q_PROPERTY(bool proportional READ Proportional WRITE setProportional)

public:
    explicit TImage(QWidget* parent = nullptr);

    QPixmap Picture() const { return picture_; }
    void setPicture(const QPixmap& picture);

    bool Stretch() const { return stretch_; }
    void setStretch(bool stretch);

    bool Proportional() const { return proportional_; }
    void setProportional(bool proportional);

    // Where the picture is drawn inside the box, in the box's coordinates.
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
    bool stretch_ = false;
    bool proportional_ = false;
};
