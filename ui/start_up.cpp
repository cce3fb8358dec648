#include "start_up.h"

#include "about_box.h"
#include "main_form.h"

#include "platform/application.h"
#include "resources/picture_paths.h"

#include <QApplication>
#include <QIcon>

void StartUp()
{
    QApplication::setWindowIcon(QIcon(QString::fromLatin1(picture_paths::MainIcon)));
    Application->MainFormOnTaskBar = true;
    Application->SetTitle(QStringLiteral("Tarvolin"));
    Application->CreateForm(Form1);
    Application->CreateForm(AboutBox);
}
