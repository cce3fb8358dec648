#pragma once

#include "platform/form.h"

#include <QPointer>

class QLabel;
class QPushButton;
class QScreen;
class TImage;
class TPanel;

// The About box: product name, version, copyright and three pictures. Created once,
// hidden, and shown without blocking the main window, which owns it. Its layout and the
// OK button's binding come from about_box.ui.
class TAboutBox : public TForm {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* owner = nullptr);

    TPanel* Panel1 = nullptr;
    TImage* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QPushButton* OKButton = nullptr;
    TImage* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    TImage* Image2 = nullptr;
    QLabel* Label4 = nullptr;

    // Makes the box visible (or only brings it to the front) and returns at once.
    void Show();

public slots:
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
