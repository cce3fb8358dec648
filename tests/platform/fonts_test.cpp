// The program's faces come from fonts-wine's own folder, loaded for the program alone: they
// are found where fontconfig's configuration knows nothing of that folder (this test runs with
// such a configuration), and the folder's other faces do not join the program's font list.

#include "platform/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTest>

class FontsTest : public QObject {
    Q_OBJECT

private slots:
    void programFacesAreFound_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::newRow("main window") << platform::MainWindowFont();
        QTest::newRow("result pane") << platform::ResultPaneFont();
        QTest::newRow("About box") << platform::AboutBoxFont();
    }

    void programFacesAreFound()
    {
        QFETCH(QFont, font);
        font.setStyleStrategy(QFont::NoFontMerging);
        QCOMPARE(QFontInfo(font).family(), font.family());
        QVERIFY(QFontMetrics(font).inFont(QLatin1Char('A')));
    }

    void otherWineFacesStayOut()
    {
        const QStringList families = QFontDatabase::families();
        QVERIFY(families.contains(QStringLiteral("Tahoma")));
        for (const char* face : {"Wingdings", "Webdings", "Marlett"})
            QVERIFY2(!families.contains(QLatin1String(face)), face);
    }
};

QTEST_MAIN(FontsTest)
#include "fonts_test.moc"
