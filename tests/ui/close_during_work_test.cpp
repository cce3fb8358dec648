// Closing the main window while a Compute, Save or Print runs ends the program: the work is
// cancelled and takes back what it did (no block in the pane, the old file kept, no job
// left at the spooler), and the message loop returns. The work is held by a test hook until
// it is cancelled (or, should the close never arrive, until the test gives up waiting), so
// that it is long whatever the machine's speed. Under X with a window manager (the same
// program run by qt_test_in_x_server.sh --wm) one more route: Alt+F4 typed with xdotool.

#include "tests/support/event_loop_watch.h"
#include "tests/support/modal_box_driver.h"
#include "tests/support/print_spooler.h"
#include "tests/support/read_file.h"

#include "platform/application.h"
#include "platform/edit.h"
#include "platform/long_work.h"
#include "platform/rich_edit.h"
#include "ui/main_form.h"
#include "ui/start_up.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>

using namespace std::chrono_literals;

namespace {

int Argc = 1;
char Arg0[] = "tarvolin";
char* Argv[] = {Arg0, nullptr};

enum class Work { Compute, Save, Print };
enum class Route { CloseCall, PostedClose, AltF4, TitleBarClose };

} // namespace

Q_DECLARE_METATYPE(Work)
Q_DECLARE_METATYPE(Route)

class CloseDuringWorkTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        platform::LongWork::HoldWhen = {};
        platform::LongWork::ShowDelay = 500ms;
        test_support::StopEventLoopWatches();
    }

    void closingEndsTheProgramAndTheWork_data()
    {
        QTest::addColumn<Work>("work");
        QTest::addColumn<Route>("route");
        QTest::addColumn<bool>("dialogUp");
        QTest::newRow("Compute, close before the dialog") << Work::Compute << Route::CloseCall << false;
        QTest::newRow("Compute, close event with the dialog up") << Work::Compute << Route::PostedClose << true;
        QTest::newRow("Compute, Alt+F4 before the dialog") << Work::Compute << Route::AltF4 << false;
        QTest::newRow("Save, close event before the dialog") << Work::Save << Route::PostedClose << false;
        QTest::newRow("Save, Alt+F4 before the dialog") << Work::Save << Route::AltF4 << false;
        QTest::newRow("Print, close with the dialog up") << Work::Print << Route::CloseCall << true;
        QTest::newRow("Compute, title bar's close with the dialog up") << Work::Compute << Route::TitleBarClose << true;
    }
    void closingEndsTheProgramAndTheWork()
    {
        QFETCH(Work, work);
        QFETCH(Route, route);
        QFETCH(bool, dialogUp);
        if ((route == Route::AltF4 || route == Route::TitleBarClose)
            && QGuiApplication::platformName() != QStringLiteral("xcb"))
            QSKIP("needs a real X server with a window manager");
        if (work == Work::Print && !test_support::PrintSpoolerRunning())
            QSKIP("no print spooler: run tools/start-print-spooler.sh");

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("kept.rtf"));
        const QByteArray oldFile = "{\\rtf1 the old contents}";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(oldFile);
        }
        const QStringList jobsBefore = work == Work::Print ? test_support::SpoolerJobIds() : QStringList();

        // The Compute is held in the engine's work; Save while writing, past its first buffer;
        // Print between two pages, with the job open at the spooler.
        const bool holdOnWindowThread = work == Work::Print;
        std::atomic<bool> held {false};
        std::atomic<bool> release {false};
        QString paneBefore;
        QString paneAfter;
        bool closedWhileHeld = false;

        test_support::WhenInEventLoop([&] {
            if (!ui::Form1 || !ui::Form1->isVisible() || QApplication::activeWindow() != ui::Form1)
                return false;
            ui::TForm1& form = *ui::Form1;
            // A pane long enough for a Save of several buffers and a Print of many pages.
            form.Edit3->setText(QStringLiteral("100000"));
            QTest::mouseClick(form.Button1, Qt::LeftButton);
            paneBefore = form.RESolution->PlainText();
            if (work == Work::Compute)
                form.Edit3->setText(QStringLiteral("1000000"));

            platform::LongWork::ShowDelay = dialogUp ? 0ms : std::chrono::milliseconds(std::chrono::hours(1));
            platform::LongWork::HoldWhen = [&](const platform::LongWork& running, bool onWindowThread) {
                if (release.load() || onWindowThread != holdOnWindowThread || running.Done() == 0)
                    return false;
                held.store(true);
                return true;
            };
            // Once the work is held (and its dialog up, where asked), the window is closed; the
            // hold ends at the latest when the test stops waiting for the close to arrive.
            test_support::EventLoopWatch closer;
            QDeadlineTimer giveUp;
            bool closeSent = false;
            closer.Start([&] {
                if (!held.load())
                    return false;
                if (dialogUp && !ui::Form1->findChild<QProgressDialog*>())
                    return false;
                if (!closeSent) {
                    closeSent = true;
                    giveUp = QDeadlineTimer(30s);
                    switch (route) {
                    case Route::CloseCall:
                        ui::Form1->close();
                        break;
                    case Route::PostedClose:
                        QCoreApplication::postEvent(ui::Form1, new QCloseEvent);
                        break;
                    case Route::AltF4:
                        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+F4")});
                        break;
                    case Route::TitleBarClose: {
                        // openbox's close button: the title bar's right end.
                        const QRect frame = ui::Form1->frameGeometry();
                        QProcess::execute(QStringLiteral("xdotool"),
                            {QStringLiteral("mousemove"), QString::number(frame.right() - 8),
                                QString::number(frame.top() + 10), QStringLiteral("click"), QStringLiteral("1")});
                        break;
                    }
                    }
                    return false;
                }
                if (ui::Form1->isVisible() && !giveUp.hasExpired())
                    return false;
                release.store(true);
                return true;
            });

            switch (work) {
            case Work::Compute:
                QTest::mouseClick(form.Button1, Qt::LeftButton);
                break;
            case Work::Save:
                test_support::AcceptNextSaveDialog(path);
                QTest::mouseClick(form.Button4, Qt::LeftButton);
                break;
            case Work::Print:
                test_support::AnswerNextPrintDialog(true);
                QTest::mouseClick(form.Button5, Qt::LeftButton);
                break;
            }
            // Still inside the loop: the command has returned; the window is yet to go.
            closer.Stop();
            closedWhileHeld = held.load() && !form.isVisible();
            paneAfter = form.RESolution->PlainText();
            // A close that never arrived must not leave the program running: the test ends.
            if (form.isVisible())
                form.close();
            return true;
        });

        QCOMPARE(platform::RunApplication(Argc, Argv, ui::StartUp), 0);
        QVERIFY2(held.load(), "the work was never held");
        QVERIFY2(closedWhileHeld, "the close did not arrive while the work ran");
        QCOMPARE(paneAfter, paneBefore);
        QCOMPARE(test_support::ReadFile(path), oldFile);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("kept.rtf")});
        if (work == Work::Print)
            QCOMPARE(test_support::NewJobsNotCancelled(jobsBefore), QStringList());
        QCOMPARE(ui::Form1, nullptr);
    }
};

QTEST_MAIN(CloseDuringWorkTest)
#include "close_during_work_test.moc"
