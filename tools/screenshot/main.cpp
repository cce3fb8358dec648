// screenshot <main|about|print> <out.png>: builds the windows as the program does, shows one
// of them on the offscreen platform and writes its client area to a PNG file. "print" is
// for a real X server with a window manager (QT_QPA_PLATFORM=xcb, as tests/e2e/x_session.sh
// sets it): a Compute of length 10^7 is printed on the default printer, the screen around
// the main window is taken once the progress dialog counts past page 800, and the job is
// cancelled.

#include "platform/application.h"
#include "ui/about_box.h"
#include "ui/main_form.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QPrintDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

int Usage()
{
    std::fputs("usage: screenshot <main|about|print> <out.png>\n", stderr);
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
    const bool print = std::strcmp(argv[1], "print") == 0;
    if (!about && !print && std::strcmp(argv[1], "main") != 0)
        return Usage();
    const QString out = QString::fromLocal8Bit(argv[2]);

    // No display is needed; a given platform is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    int appArgc = 1;
    platform::TApplication application(appArgc, argv);
    platform::Application->MainFormOnTaskBar = true;
    platform::Application->SetTitle(QStringLiteral("Tarvolin"));
    platform::Application->CreateForm(ui::Form1);
    platform::Application->CreateForm(ui::AboutBox);

    ui::Form1->show();
    Settle();
    QWidget* window = ui::Form1;
    if (about) {
        ui::Form1->Button3->click();
        window = ui::AboutBox;
    } else {
        // One Compute with the initial inputs, so the pane shows a report block.
        ui::Form1->Button1->click();
    }
    Settle();

    if (print) {
        ui::Form1->Edit3->setText(QStringLiteral("10000000"));
        ui::Form1->Button1->click();
        Settle();
        // Accepts the print dialog as it is; takes the screen once the job is well under way.
        QImage shot;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) {
                dialog->accept();
                return;
            }
            // The progress dialog is not modal: the window takes no input while it shows.
            auto* progress = ui::Form1->findChild<QProgressDialog*>();
            if (!progress || !progress->isVisible() || !shot.isNull())
                return;
            const QString label = progress->labelText();
            if (!label.startsWith(QStringLiteral("Printing page ")) || label.section(u' ', 2, 2).toInt() < 800)
                return;
            const QRect area = ui::Form1->frameGeometry().united(progress->frameGeometry()).adjusted(-8, -8, 8, 8);
            shot = ui::Form1->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
            if (auto* cancel = progress->findChild<QPushButton*>())
                cancel->click();
        });
        watch.start(20);
        ui::Form1->Button5->click();
        if (shot.isNull() || !shot.save(out, "PNG")) {
            std::fprintf(stderr, "screenshot: no progress dialog taken into %s\n", argv[2]);
            return 1;
        }
        return 0;
    }

    const QImage image = window->grab().toImage();
    if (!image.save(out, "PNG")) {
        std::fprintf(stderr, "screenshot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
