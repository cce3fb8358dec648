// screenshot <main|about> <out.png>: builds the windows as the program does, shows one
// of them on the offscreen platform and writes its client area to a PNG file.

#include "platform/application.h"
#include "ui/about_box.h"
#include "ui/main_form.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QPushButton>

#include <cstdio>
#include <cstring>

namespace {

int Usage()
{
    std::fputs("usage: screenshot <main|about> <out.png>\n", stderr);
    return 2;
}

// Lets pending showing, activation and painting finish.
void Settle()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 50)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Usage();
    const bool about = std::strcmp(argv[1], "about") == 0;
    if (!about && std::strcmp(argv[1], "main") != 0)
        return Usage();
    const QString out = QString::fromLocal8Bit(argv[2]);

    // No display is needed; a given platform is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    int appArgc = 1;
    TApplication application(appArgc, argv);
    Application->MainFormOnTaskBar = true;
    Application->SetTitle(QStringLiteral("Tarvolin"));
    Application->CreateForm(Form1);
    Application->CreateForm(AboutBox);

    Form1->show();
    Settle();
    QWidget* window = Form1;
    if (about) {
        Form1->Button3->click();
        window = AboutBox;
    } else {
        // One Compute with the initial inputs, so the pane shows a report block.
        Form1->Button1->click();
    }
    Settle();

    const QImage image = window->grab().toImage();
    if (!image.save(out, "PNG")) {
        std::fprintf(stderr, "screenshot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
