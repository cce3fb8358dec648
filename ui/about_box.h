#pragma once

#include "platform/form.h"

class QLabel;
class QPushButton;
class QFrame;

// The About box: product name, version, copyright and three pictures. Created once,
// hidden, and shown without blocking the main window.
class TAboutBox : public TForm {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* owner = nullptr);

    // Makes the box visible (or brings it to the front) and returns at once.
    void Show();

public slots:
    void OKButtonClick();
};

// The About box of the running program.
extern TAboutBox* AboutBox;
