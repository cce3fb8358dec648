#include "about_box.h"

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(QWidget* owner) : TForm(owner, Qt::Dialog) {}

void TAboutBox::Show()
{
    show();
    raise();
    activateWindow();
}

void TAboutBox::OKButtonClick()
{
    close();
}
