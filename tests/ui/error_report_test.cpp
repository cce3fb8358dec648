// The general error report: the innermost error's message, the full stop rule, and the
// program going on after a guarded handler failed.

#include "modal_box_driver.h"

#include "platform/application_title.h"
#include "platform/handler_guard.h"
#include "platform/message_boxes.h"

#include <QTest>

#include <new>
#include <stdexcept>

// Checks how an error's message becomes the text of a box, first as a plain string rule and then
// through a guarded handler that throws. The second test drives the whole path: the guard catches
// the exception, picks the message, applies the full stop rule and shows a modal box, which the
// driver answers and records for comparison.
class ErrorReportTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests, because the box's title is compared with this text below.
    void initTestCase() { SetApplicationTitle(QStringLiteral("Tarvolin")); }

    void fullStopRule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // The rows fit an order by character code: a stop is added only when the last character
        // lies above '.' (0x2E). So '2' (0x32) gains one, while ')' (0x29), a quote (0x27) and a
        // blank (0x20) do not.
        QTest::newRow("ends in a letter") << "not valid"
                                          << "not valid.";
        QTest::newRow("ends in a digit") << "code 42"
                                         << "code 42.";
        QTest::newRow("ends in a full stop") << "done."
                                             << "done.";
        QTest::newRow("ends before the full stop") << "(x)"
                                                   << "(x)";
        QTest::newRow("ends in a blank") << "x "
                                         << "x ";
        QTest::newRow("ends in a quote") << "'12 '"
                                         << "'12 '";
        QTest::newRow("ends beyond ASCII") << QString::fromUtf8("caf\u00e9") << QString::fromUtf8("caf\u00e9.");
        // With no last character to judge, the text stays empty and gains no lone stop.
        QTest::newRow("empty") << ""
                               << "";
    }

    void fullStopRule()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(GeneralErrorText(message), shown);
    }

    void guardedHandlerReportsTheInnermostErrorAndReturns()
    {
        struct Case {
            std::function<void()> body;
            QString text;
        };
        // The expected texts include the stop that the rule adds: "plain failure" is shown as
        // "plain failure."
        const QList<Case> cases = {
            {[] { throw std::runtime_error("plain failure"); }, "plain failure."},
            {[] {
                 try {
                     throw std::runtime_error("the cause");
                 } catch (...) {
                     // Must be called inside the catch block, since it nests the exception being
                     // handled; the box then has to show the cause, not the wrapper.
                     std::throw_with_nested(std::runtime_error("the wrapper"));
                 }
             },
                "the cause."},
            {[] { throw std::bad_alloc(); }, "Out of memory."},
        };
        for (const Case& c : cases) {
            ModalBoxDriver boxes;
            // Armed before the guarded call, which does not return until its modal box is closed.
            boxes.Arm();
            bool after = false;
            RunGuarded(c.body);
            after = true; // the guard returned: the program goes on
            QVERIFY(boxes.Disarm());
            QVERIFY(after);
            QCOMPARE(boxes.seen.text, c.text);
            QCOMPARE(boxes.seen.icon, QMessageBox::Critical);
            QCOMPARE(boxes.seen.title, QStringLiteral("Tarvolin"));
            QCOMPARE(boxes.seen.buttons, QStringList {"OK"});
        }
    }
};

QTEST_MAIN(ErrorReportTest)
#include "error_report_test.moc"
