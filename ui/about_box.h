#pragma once

#include "ui_about_box.h"

#include "platform/form.h"

#include <QPointer>

class QScreen;

namespace ui {

// The About box: product name, version, copyright and three pictures. Created once,
// hidden, and shown without blocking the main window, which owns it. Its controls come
// from about_box.ui as members of the generated base; OK is bound in the constructor.
class TAboutBox : public platform::TForm, public Ui_TAboutBox {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* owner = nullptr);

    // Makes the box visible (or only brings it to the front) and returns at once.
    void Show();

    void OKButtonClick();

protected:
    void PlaceOnFirstShow() override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The screen chosen at the first showing; the second placement, once the window
    // manager's frame is known, keeps to it.
    QPointer<QScreen> placementScreen_;
    // Hidden because the owner was minimized, to come back when it is restored.
    bool hiddenWithOwner_ = false;
};

// The About box of the running program.
extern TAboutBox* AboutBox;

} // namespace ui
