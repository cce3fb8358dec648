// Start-up, Exit and a failing start-up, through the application object.

#include "tests/support/event_loop_watch.h"
#include "tests/support/modal_box_driver.h"

#include "platform/application.h"
#include "platform/application_title.h"
#include "platform/edit.h"
#include "ui/main_form.h"
#include "ui/start_up.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <stdexcept>

namespace {

// Records whether a main window was ever shown.
class ShowWatcher : public QObject {
public:
    bool mainWindowShown = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<ui::TForm1*>(watched))
            mainWindowShown = true;
        return false;
    }
};

// Runs action once the main window is exposed and active, from inside the message loop.
void WhenShown(const std::function<void(ui::TForm1&)>& action)
{
    test_support::WhenInEventLoop([action] {
        if (!ui::Form1 || !ui::Form1->isVisible() || QApplication::activeWindow() != ui::Form1)
            return false;
        action(*ui::Form1);
        return true;
    });
}

int Argc = 1;
char Arg0[] = "tarvolin";
char* Argv[] = {Arg0, nullptr};

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void exitButtonEndsTheProgramWithStatusZero()
    {
        bool focusWasInEdit1 = false;
        QString selected;
        WhenShown([&](ui::TForm1& form) {
            focusWasInEdit1 = QApplication::focusWidget() == form.Edit1;
            selected = form.Edit1->selectedText();
            QTest::mouseClick(form.Button2, Qt::LeftButton);
        });
        QCOMPARE(platform::RunApplication(Argc, Argv, ui::StartUp), 0);
        QVERIFY(focusWasInEdit1);
        QCOMPARE(selected, QStringLiteral("1"));
        QCOMPARE(platform::ApplicationTitle(), QStringLiteral("Tarvolin"));
        QCOMPARE(ui::Form1, nullptr); // the application object destroyed its window
    }

    void closingTheWindowEndsTheProgram()
    {
        // The title bar's close button and Alt+F4 ask the window to close.
        WhenShown([](ui::TForm1& form) {
            QTest::mouseClick(form.Button1, Qt::LeftButton); // a block in the pane: no question asked
            form.close();
        });
        QCOMPARE(platform::RunApplication(Argc, Argv, ui::StartUp), 0);
    }

    void failingStartUpShowsTheFatalBoxAndReturnsOne()
    {
        ShowWatcher watcher;
        qApp->installEventFilter(&watcher);
        test_support::ModalBoxDriver boxes;
        boxes.Arm();
        const int status = platform::RunApplication(Argc, Argv, [] {
            ui::StartUp();
            throw std::runtime_error("The layout could not be loaded");
        });
        boxes.Disarm();
        qApp->removeEventFilter(&watcher);

        QCOMPARE(status, 1);
        QVERIFY(boxes.seen.shown);
        QCOMPARE(boxes.seen.title, QStringLiteral("Application Error"));
        QCOMPARE(boxes.seen.text, QStringLiteral("The layout could not be loaded"));
        QCOMPARE(boxes.seen.icon, QMessageBox::Critical);
        QVERIFY(!watcher.mainWindowShown);
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
