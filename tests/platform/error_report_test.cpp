// The general error report shows an error's message whole, also where a C string would
// end early.
#include "modal_box_driver.h"

#include "engine/text_to_integer.h"
#include "platform/application_title.h"
#include "platform/handler_guard.h"

#include <QTest>

class ErrorReportTextTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SetApplicationTitle(QStringLiteral("Tarvolin")); }

    // A field text pasted with NUL characters in it: the box quotes all of it, then adds
    // the full stop.
    void conversionMessageKeepsTheWholeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("NUL inside") << QString::fromUtf16(u"1\0 2", 4);
        QTest::newRow("NUL first") << QString::fromUtf16(u"\0-5", 3);
        QTest::newRow("NUL last, after a letter beyond ASCII") << QString::fromUtf16(u"\u00e9\0", 2);
    }
    void conversionMessageKeepsTheWholeText()
    {
        QFETCH(QString, text);
        ModalBoxDriver boxes;
        boxes.Arm();
        RunGuarded([&] { TextToInteger({reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())}); });
        QVERIFY(boxes.Disarm());
        QCOMPARE(boxes.seen.icon, QMessageBox::Critical);
        QCOMPARE(boxes.seen.text, QLatin1Char('\'') + text + QStringLiteral("' is not a valid integer value."));
    }
};

QTEST_MAIN(ErrorReportTextTest)
#include "error_report_test.moc"
