// tarvolin-cli's report block against the window's own: after one Compute into an empty
// pane, --rtf writes the bytes Save writes and --block the pane's text; LibreOffice reads the
// program's RTF back as the pane's lines in their sizes.

#include "tests/support/external_tool.h"
#include "tests/support/main_form_fixture.h"
#include "tests/support/read_file.h"
#include "tests/support/rtf_readers.h"

#include "layout/text_document.h"
#include "platform/edit.h"
#include "platform/radio_group.h"
#include "platform/rich_edit.h"
#include "ui/main_form.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// QStringLiteral needs a literal, so the build has to define TARVOLIN_CLI as a quoted path to the
// program.
const QString Cli = QStringLiteral(TARVOLIN_CLI);
// Indexed by the radio group's item index, so the order has to follow the window's items: option 1
// is "odd" on both sides.
const QStringList DisplayNames = {QStringLiteral("all"), QStringLiteral("odd"), QStringLiteral("even")};

} // namespace

// The window and the command-line program each calculate from the same typed texts, and only their
// results are compared. The form is driven through its widgets, so field handling is covered as
// well as the calculation.
class SaveEqualityTest : public test_support::MainFormFixture {
    Q_OBJECT

private:
    // A failed run only logs a warning and still returns whatever output there was; it is the
    // callers' comparisons that fail the test.
    QByteArray RunCli(const QStringList& arguments)
    {
        const test_support::ToolRun run = test_support::RunTool(Cli, arguments);
        if (!run.ok)
            qWarning("%s", qPrintable(run.error));
        return run.output;
    }

    // The tests read the pane as soon as this returns, so the click has to have put the whole
    // result there by then.
    void Compute(const QString& first, const QString& second, const QString& length, int option)
    {
        form_->Edit1->setText(first);
        form_->Edit2->setText(second);
        form_->Edit3->setText(length);
        form_->RadioGroup1->SetItemIndex(option);
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
    }

    // The "--" ends the options, so a first number such as "-$1" or "-5" is read as a value and
    // not as a switch. The option indexes DisplayNames directly and must be 0 to 2.
    QStringList CliArguments(
        const QString& kind, const QString& first, const QString& second, const QString& length, int option)
    {
        return {kind, QStringLiteral("--display"), DisplayNames[option], QStringLiteral("--"), first, second, length};
    }

private slots:
    void sameBlockAsTheWindow_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("length");
        QTest::addColumn<int>("option");
        QTest::newRow("initial fields") << "1"
                                        << "2"
                                        << "4" << 0;
        QTest::newRow("hex, signs and blanks as typed") << "-$1"
                                                        << " 02"
                                                        << "x28" << 1;
        // Both seeds are even, so each sum (6, 10, 16 and so on) is even too and the odd filter
        // keeps no term. The pane then holds the marker text, which is why the test can still
        // demand a pane that is not empty.
        QTest::newRow("empty result: the marker") << "2"
                                                  << "4"
                                                  << "5" << 1;
        // Longer than the program's buffer, so the result line crosses several writes.
        QTest::newRow("200000 terms after a wrap") << "2147483647"
                                                   << "1"
                                                   << "200000" << 2;
    }
    void sameBlockAsTheWindow()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, length);
        QFETCH(int, option);
        Compute(first, second, length, option);
        // Without this, a click that did nothing could go on to compare two empty texts and pass.
        QVERIFY(form_->RESolution->GetTextLen() > 0);
        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("pane.rtf"));
        form_->RESolution->SaveToFile(saved.toStdString());

        const QByteArray rtf = RunCli(CliArguments(QStringLiteral("--rtf"), first, second, length, option));
        // Stops a run that wrote nothing or only a fragment here, before the byte comparison.
        QVERIFY(rtf.size() > 100);
        QCOMPARE(rtf, test_support::ReadFile(saved));
        const QByteArray text = RunCli(CliArguments(QStringLiteral("--block"), first, second, length, option));
        // The program's output is decoded as UTF-8 first, so characters are compared here, where
        // the RTF above is compared byte for byte.
        QCOMPARE(QString::fromUtf8(text), form_->RESolution->PlainText());
    }

    // LibreOffice reads the program's RTF as the pane's lines, each in the pane's size.
    void readByLibreOffice()
    {
        // The run below gives no --display, so it matches option 0 here only while the program's
        // default is "all".
        Compute(QStringLiteral("-5"), QStringLiteral("$FF"), QStringLiteral("30"), 0);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("block.rtf"));
        const test_support::ToolRun cli = test_support::RunTool(Cli, {"--rtf", "-o", path, "--", "-5", "$FF", "30"});
        QVERIFY2(cli.ok, qPrintable(cli.error));
        const test_support::ReadBack read = test_support::ReadWithLibreOffice(path, dir.path());
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));

        const layout::TextDocument& pane = form_->RESolution->Contents();
        // QCOMPARE leaves the function on a mismatch, so this has to come before the loop, which
        // indexes the paragraphs read back by the pane's count.
        QCOMPARE(read.paragraphs.size(), pane.ParagraphCount());
        for (int i = 0; i < pane.ParagraphCount(); ++i) {
            const auto [start, end] = pane.Paragraph(i);
            QCOMPARE(read.paragraphs[i].text, pane.Text(start, end));
            // Each stretch of the line is held to the size at the line's first character, so a
            // size change within a line fails. A paragraph without looks is checked for its text
            // alone.
            for (const test_support::CharLook& look : read.paragraphs[i].looks) {
                QCOMPARE(look.family, QStringLiteral("Tahoma"));
                QCOMPARE(look.points, int(pane.CharFormatAt(start).fontPointSize()));
            }
        }
    }
};

// Supplies main() and the application object the widgets need. The moc output is included below
// because a Q_OBJECT class defined in a .cpp file has no header for moc's code to be built from.
QTEST_MAIN(SaveEqualityTest)
#include "save_equality_test.moc"
