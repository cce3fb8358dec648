#include "ui/start_up.h"

#include "ui/about_box.h"
#include "ui/main_form.h"

#include "platform/application.h"
#include "resources/picture_paths.h"

#include <QApplication>
#include <QIcon>

namespace ui {

void StartUp()
{
    // The windows' WM_CLASS is "tarvolin", which the desktop entry names as StartupWMClass;
    // Wayland and the desktops that read it take the entry's name itself. Docks and task
    // switchers so show the windows under their launcher.
    QApplication::setApplicationName(QStringLiteral("tarvolin"));
    QApplication::setDesktopFileName(QStringLiteral(TARVOLIN_APP_ID));
    QApplication::setWindowIcon(QIcon(QString::fromLatin1(resources::MainIcon)));
    platform::Application->MainFormOnTaskBar = true;
    platform::Application->SetTitle(QStringLiteral("Tarvolin"));
    platform::Application->CreateForm(Form1);
    platform::Application->CreateForm(AboutBox);
}

} // namespace ui
