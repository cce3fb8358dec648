// The RTF written for the pane, read back by real readers: unrtf, and LibreOffice, which
// alone shows what unrtf blurs (\line against \par, empty paragraphs, tabs, runs of blanks,
// non-BMP characters as one character, colours).
#include "report/rtf_writer.h"
#include "tests/report/rtf_fixtures.h"
#include "tests/support/external_tool.h"
#include "tests/support/pane_fixture.h"
#include "tests/support/read_file.h"
#include "tests/support/rtf_readers.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// A reader shows a surrogate without its partner as the replacement character.
QList<test_support::Paragraph> AsReadersShowThem(QList<test_support::Paragraph> paragraphs)
{
    // The change is made on the by-value copy, one UTF-16 unit for one, so each text keeps its
    // length and its positions still match those in looks.
    for (test_support::Paragraph& paragraph : paragraphs) {
        QString& text = paragraph.text;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A proper pair is stepped over whole. In d83d d83d de00 the first unit has no low
            // partner and is replaced, while the other two stay as one character. The bound check
            // sends a high surrogate at the very end of the text to the replacement branch.
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            else if (text[i].isSurrogate())
                text[i] = QChar::ReplacementCharacter;
        }
    }
    return paragraphs;
}

// An insertion that sets no colour carries an invalid QColor, so one valid colour is enough.
// readByUnrtf uses the answer to decide whether the RTF must have a colour table.
bool UsesColour(const Fixture& fixture)
{
    return std::any_of(fixture.insertions.begin(), fixture.insertions.end(),
        [](const test_support::Insertion& insertion) { return insertion.colour.isValid(); });
}

// unrtf writes \line as a line of its own and collapses blanks as HTML does.
QList<test_support::Paragraph> AsUnrtfShowsThem(const QList<test_support::Paragraph>& paragraphs)
{
    // Looks are kept for non-blank characters only, so in the result they are shorter than the
    // text and no longer share its positions. The input needs one look per UTF-16 unit, so this
    // must not be run on its own result.
    QList<test_support::Paragraph> lines;
    for (const test_support::Paragraph& paragraph : paragraphs) {
        lines.append(test_support::Paragraph {});
        bool blank = false;
        for (qsizetype i = 0; i < paragraph.text.size(); ++i) {
            const QChar ch = paragraph.text[i];
            // The line separator stands for \line. Resetting blank lets the new line keep a
            // leading space: "tab\t before a blank", separator, " after Shift+Enter" becomes "tab
            // before a blank" and " after Shift+Enter".
            if (ch == QChar(0x2028)) {
                lines.append(test_support::Paragraph {});
                blank = false;
            } else if (ch == u' ' || ch == u'\t' || ch == QChar(0xa0)) {
                if (!blank)
                    lines.last().text += u' ';
                blank = true;
            } else {
                lines.last().text += ch;
                // unrtf reads no colours
                lines.last().looks.append(
                    test_support::CharLook {paragraph.looks[i].points, paragraph.looks[i].family, {}});
                blank = false;
            }
        }
    }
    return lines;
}

// Returns an empty string when every expected look is matched. It indexes read by the paragraph
// numbers of expected, so callers compare the texts first, which also proves the counts equal.
// Surplus looks in read are not reported. After AsUnrtfShowsThem the character number counts
// non-blank characters only.
QString FirstLookMismatch(const QList<test_support::Paragraph>& read, const QList<test_support::Paragraph>& expected)
{
    for (qsizetype p = 0; p < expected.size(); ++p) {
        for (qsizetype c = 0; c < expected[p].looks.size(); ++c) {
            if (c >= read[p].looks.size() || read[p].looks[c] != expected[p].looks[c]) {
                return QStringLiteral("line %1, character %2 of \"%3\": read %4, expected %5")
                    .arg(p + 1)
                    .arg(c + 1)
                    .arg(expected[p].text)
                    .arg(
                        c < read[p].looks.size() ? test_support::Describe(read[p].looks[c]) : QStringLiteral("nothing"))
                    .arg(test_support::Describe(expected[p].looks[c]));
            }
        }
    }
    return {};
}

} // namespace

// The RTF files are written and converted once, then each fixture is a row in both readers' tests.
// The row's index ties together the fixture, its paneN.rtf and its paneN.fodt, so the list must
// keep the same order throughout a run.
class RtfReadbackTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this before the test functions, and a failed check here keeps them from running.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QStringList files;
        const QList<Fixture> fixtures = Fixtures();
        for (qsizetype i = 0; i < fixtures.size(); ++i) {
            // The file object is local to the loop body, so each file is flushed and closed before
            // the conversion below reads it.
            const auto document = test_support::BuildPaneContents(fixtures[i].insertions);
            const QString path = dir_.filePath(QStringLiteral("pane%1.rtf").arg(i));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(report::DocumentToRtf(*document));
            files.append(path);
        }
        const test_support::ToolRun run
            = test_support::ConvertToFlatOdt(files, dir_.filePath(QStringLiteral("fodt")), dir_.path());
        // The error is kept, not checked here, so a failed conversion fails the readByLibreOffice
        // rows and leaves the unrtf tests to run.
        libreOfficeError_ = run.error;
    }

    // unrtf --text shows the fallback: each character it takes, written as the low byte of its
    // code point (so € comes out as 0xac), and '?' for a fallback of '?'.
    void unrtfTextShowsTheFallback_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("shown");
        // The literal is split after \xfc because a hex escape takes every hex digit that follows,
        // and the b and e of "ber" are such digits.
        QTest::newRow("Latin-1") << QStringLiteral("café über ÿ")
                                 << QByteArray("caf\xe9 \xfc"
                                               "ber \xff");
        // The low bytes of U+20AC, U+2013 and U+0152 are 0xac, 0x13 and 0x52, the last of which is
        // the letter R.
        QTest::newRow("0x80 to 0x9f of 1252") << QStringLiteral("5 € – Œ") << QByteArray("5 \xac \x13 R");
        // The emoji takes two UTF-16 units, each with its own fallback, hence two question marks
        // for one character.
        QTest::newRow("not in 1252") << QStringLiteral("Жук 😀 x") << QByteArray("??? ?? x");
    }
    void unrtfTextShowsTheFallback()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, shown);
        const QString path = dir_.filePath(QStringLiteral("fallback.rtf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(report::DocumentToRtf(*test_support::BuildPaneContents({{text, 10}})));
        // The file is still in scope here, so it has to be closed by hand for unrtf to find the
        // buffered bytes on disk.
        file.close();
        const test_support::ToolRun run = test_support::RunTool(
            QStringLiteral("unrtf"), {QStringLiteral("--text"), QStringLiteral("--nopict"), path});
        QVERIFY2(run.ok, qPrintable(run.error));
        // The body follows unrtf's header, which ends in a dashed line; 18 is the 17 dashes
        // searched for plus the newline. Because of the trimming, a row's text cannot test blanks
        // at its ends.
        const QByteArray body = run.output.mid(run.output.indexOf("-----------------\n") + 18).trimmed();
        QCOMPARE(body, shown);
    }

    void readByUnrtf_data() { AddFixtureRows(); }
    void readByUnrtf()
    {
        QFETCH(int, index);
        const Fixture fixture = Fixtures()[index];
        const QString path = dir_.filePath(QStringLiteral("pane%1.rtf").arg(index));
        const QByteArray rtf = test_support::ReadFile(path);
        QVERIFY2(!rtf.isEmpty(), "no RTF written");
        // Where char is signed, bytes from 0x80 up are negative, so this refuses them as well as
        // NUL.
        QVERIFY2(std::all_of(rtf.begin(), rtf.end(), [](char c) { return c > 0; }), "RTF must be plain ASCII");
        // This checks both ways: a colour table in a pane without colours fails too.
        QCOMPARE(rtf.contains("\\colortbl"), UsesColour(fixture));
        // \uN takes a signed 16-bit number; readers differ on anything else.
        static const QRegularExpression unicodeEscape(QStringLiteral("\\\\u(-?[0-9]+)"));
        // A unit above 32767 has to be written as a negative number: 가 is U+AC00, 44032, which
        // becomes 44032 - 65536 = -21504.
        for (auto it = unicodeEscape.globalMatch(QString::fromLatin1(rtf)); it.hasNext();) {
            const int value = it.next().captured(1).toInt();
            QVERIFY2(value >= -32768 && value <= 32767, qPrintable(QString::number(value)));
        }

        const test_support::ToolRun run
            = test_support::RunTool(QStringLiteral("unrtf"), {QStringLiteral("--html"), path});
        QVERIFY2(run.ok, qPrintable(run.error));
        const test_support::ReadBack read = test_support::ParseUnrtfHtml(run.output);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        const QList<test_support::Paragraph> expected
            = AsUnrtfShowsThem(AsReadersShowThem(test_support::ExpectedParagraphs(fixture.insertions)));
        // The parsed output gets the same folding of blanks and dropping of colours as the
        // expected side, so neither can cause a difference.
        const QList<test_support::Paragraph> got = AsUnrtfShowsThem(read.paragraphs);
        QStringList gotLines, expectedLines;
        for (const test_support::Paragraph& line : got)
            gotLines.append(line.text);
        for (const test_support::Paragraph& line : expected)
            expectedLines.append(line.text);
        // A failed comparison leaves the function, so the look check below sees equal line counts.
        QCOMPARE(gotLines, expectedLines);
        const QString mismatch = FirstLookMismatch(got, expected);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void readByLibreOffice_data() { AddFixtureRows(); }
    void readByLibreOffice()
    {
        QFETCH(int, index);
        QVERIFY2(libreOfficeError_.isEmpty(), qPrintable(libreOfficeError_));
        const QByteArray fodt = test_support::ReadFile(dir_.filePath(QStringLiteral("fodt/pane%1.fodt").arg(index)));
        QVERIFY2(!fodt.isEmpty(), "LibreOffice wrote no fodt");
        const test_support::ReadBack read = test_support::ParseFlatOdt(fodt);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));

        // No folding here: line separators, tabs, runs of blanks and colours are all compared as
        // they stand.
        const QList<test_support::Paragraph> expected
            = AsReadersShowThem(test_support::ExpectedParagraphs(Fixtures()[index].insertions));
        QStringList gotTexts, expectedTexts;
        for (const test_support::Paragraph& paragraph : read.paragraphs)
            gotTexts.append(paragraph.text);
        for (const test_support::Paragraph& paragraph : expected)
            expectedTexts.append(paragraph.text);
        QCOMPARE(gotTexts, expectedTexts); // text, paragraphs, tabs, \line, blanks, Unicode
        const QString mismatch = FirstLookMismatch(read.paragraphs, expected);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        // An empty line keeps the size it had in the pane. LibreOffice gives the document's
        // last paragraph its own default look, so that one is not compared.
        for (qsizetype p = 0; p + 1 < expected.size(); ++p) {
            if (!expected[p].text.isEmpty())
                continue;
            // An empty paragraph has no characters and so no looks to compare; its size shows only
            // in the mark. The text comparison above has already proved that index p exists in the
            // read paragraphs.
            QVERIFY2(read.paragraphs[p].mark == expected[p].mark,
                qPrintable(QStringLiteral("empty line %1: read %2, expected %3")
                               .arg(p + 1)
                               .arg(test_support::Describe(read.paragraphs[p].mark),
                                   test_support::Describe(expected[p].mark))));
        }
    }

private:
    // Holds the RTF files and the fodt folder for the whole run, and is removed with its contents
    // when the test object is destroyed.
    QTemporaryDir dir_;
    QString libreOfficeError_;
};

// The class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// below it.
QTEST_MAIN(RtfReadbackTest)
#include "rtf_readback_test.moc"
