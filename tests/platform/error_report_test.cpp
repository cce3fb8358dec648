// The general error report: the innermost error's message, the full stop rule, a message
// shown whole (also where a C string would end early), and the program going on after a
// guarded handler failed.

#include "tests/support/modal_box_driver.h"

#include "engine/text_to_integer.h"
#include "platform/application_title.h"
#include "platform/handler_guard.h"
#include "platform/message_boxes.h"

#include <QTest>

#include <new>
#include <stdexcept>

// The tests that expect a box share one order: arm the driver, run the failing code under
// RunGuarded, disarm, then compare what the driver saw.
class ErrorReportTest : public QObject {
    Q_OBJECT

private slots:
    // Set before any box opens, since each reported box is expected to carry this title.
    void initTestCase() { platform::SetApplicationTitle(QStringLiteral("Tarvolin")); }

    // A full stop is added after a letter or digit only; any other ending, and an empty message,
    // stays as it is.
    void fullStopRule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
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
        // The last letter lies outside ASCII and must still count as a letter.
        QTest::newRow("ends beyond ASCII") << QString::fromUtf8("caf\u00e9") << QString::fromUtf8("caf\u00e9.");
        QTest::newRow("empty") << ""
                               << "";
    }

    void fullStopRule()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(platform::GeneralErrorText(message), shown);
    }

    // Runs three kinds of failure through the guard. Each must give one critical box with a single
    // OK button, and control must come back to the loop.
    void guardedHandlerReportsTheInnermostErrorAndReturns()
    {
        struct Case {
            std::function<void()> body;
            QString text;
        };
        const QList<Case> cases = {
            {[] { throw std::runtime_error("plain failure"); }, "plain failure."},
            {[] {
                 try {
                     throw std::runtime_error("the cause");
                 } catch (...) {
                     // Called inside the catch block, because it attaches the exception being
                     // handled to the new one. The box must show the inner "the cause", not the
                     // wrapper's text.
                     std::throw_with_nested(std::runtime_error("the wrapper"));
                 }
             },
                "the cause."},
            {[] { throw std::bad_alloc(); }, "Out of memory."},
        };
        for (const Case& c : cases) {
            // A new driver for each case, so nothing seen in the last one can satisfy the
            // comparisons.
            test_support::ModalBoxDriver boxes;
            // A modal box holds up the call that opens it, so the driver has to be ready
            // beforehand.
            boxes.Arm();
            platform::RunGuarded(c.body); // returns: the program goes on
            QVERIFY(boxes.Disarm());
            QCOMPARE(boxes.seen.text, c.text);
            QCOMPARE(boxes.seen.icon, QMessageBox::Critical);
            QCOMPARE(boxes.seen.title, QStringLiteral("Tarvolin"));
            QCOMPARE(boxes.seen.buttons, QStringList {"OK"});
        }
    }

    // A field text pasted with NUL characters in it: the box quotes all of it, then adds
    // the full stop.
    void conversionMessageKeepsTheWholeText_data()
    {
        QTest::addColumn<QString>("text");
        // The length is given because a search for the closing zero would stop at the NUL: this
        // text has 4 characters, not 1.
        QTest::newRow("NUL inside") << QString::fromUtf16(u"1\0 2", 4);
        QTest::newRow("NUL first") << QString::fromUtf16(u"\0-5", 3);
        QTest::newRow("NUL last, after a letter beyond ASCII") << QString::fromUtf16(u"\u00e9\0", 2);
    }
    void conversionMessageKeepsTheWholeText()
    {
        QFETCH(QString, text);
        test_support::ModalBoxDriver boxes;
        boxes.Arm();
        platform::RunGuarded([&] {
            // Passed as pointer and length for the same reason, so that the NUL characters reach
            // the conversion and its message.
            engine::TextToInteger({reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())});
        });
        QVERIFY(boxes.Disarm());
        QCOMPARE(boxes.seen.icon, QMessageBox::Critical);
        QCOMPARE(boxes.seen.text, QLatin1Char('\'') + text + QStringLiteral("' is not a valid integer value."));
    }
};

QTEST_MAIN(ErrorReportTest)
#include "error_report_test.moc"
