// The RTF written for the pane, read back by real readers: unrtf, and LibreOffice, which
// alone shows what unrtf blurs (\line against \par, empty paragraphs, tabs, runs of blanks,
// non-BMP characters as one character, colours).
#include "report/byte_sink.h"
#include "report/rtf_stream.h"
#include "report/rtf_writer.h"
#include "tests/report/rtf_reference_writer.h"
#include "tests/support/external_tool.h"
#include "tests/support/pane_fixture.h"
#include "tests/support/read_file.h"
#include "tests/support/rtf_readers.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct Fixture {
    QString name;
    QList<test_support::Insertion> insertions;
};

const QString ShiftEnter(QChar(0x2028));

QList<Fixture> Fixtures()
{
    return {
        {QStringLiteral("two report blocks with user edits"),
            {
                {QStringLiteral("Start of Fibonacci Sequence.\r\n"), 11},
                {QStringLiteral("1st Number : 1\r\n2nd Number : 2\r\n"), 10},
                {QStringLiteral("\r\n"), 10},
                {QStringLiteral("Condition for the Sequence.\r\n"), 11},
                {QStringLiteral("Sequence Length : 4\r\n"), 10},
                {QStringLiteral("Standard Sequence\r\n"), 10},
                {QStringLiteral("\r\n"), 10},
                {QStringLiteral("Sequence generated result : \r\n"), 11},
                {QStringLiteral("1, 2, 3, 5, 8."), 10},
                {QStringLiteral("\r")}, // closing breaks: no size set, the default applies
                {QStringLiteral("\r")},
                {QStringLiteral("\r")},
                // typed by the user on the empty last line; the next block continues it
                {QStringLiteral("typed by the user\tafter a tab") + ShiftEnter + QStringLiteral("after Shift+Enter ")},
                {QStringLiteral("Start of Fibonacci Sequence.\r\n"), 11},
                {QStringLiteral("1st Number : 007\r\n2nd Number : -5\r\n"), 10},
                {QStringLiteral("\r\n"), 10},
                {QStringLiteral("Sequence generated result : \r\n"), 11},
                {QStringLiteral("No result to be diplayed."), 10},
                {QStringLiteral("\r")},
                {QStringLiteral("\r")},
                {QStringLiteral("\r")},
            }},
        {QStringLiteral("unicode and escapes"),
            {
                // Latin-1, BMP below and above 0x7fff, non-BMP; letters right after them too
                {QStringLiteral("é Ж 가 😀 𝄞 end café Жук 가나다 x😀y𝄞z\r\n"), 10},
                {QStringLiteral("\\ { } C:\\dir\\{x}\r\n"), 11},
                {QStringLiteral("}{\\"), 10},
            }},
        {QStringLiteral("blank after control words"),
            {
                {QStringLiteral(" starts with a blank\r\n"), 10},
                {QStringLiteral("tab\t before a blank") + ShiftEnter + QStringLiteral(" after Shift+Enter"), 10},
                {QStringLiteral(" after a size change"), 11},
            }},
        {QStringLiteral("last line holds text"),
            {{QStringLiteral("first line\r\n"), 11}, {QStringLiteral("last line"), 10}}},
        {QStringLiteral("fonts and colour"),
            {
                {QStringLiteral("Tahoma, "), 10},
                {QStringLiteral("DejaVu Sans"), 10, QStringLiteral("DejaVu Sans")},
                {QStringLiteral(", red"), 10, {}, QColor(Qt::red)},
                {QStringLiteral(" and back\r\n"), 10},
            }},
        // Characters of code page 1252 (Latin-1 and its 0x80 to 0x9f) next to ones it lacks.
        {QStringLiteral("code page 1252 and beyond"),
            {
                {QStringLiteral("café über 5 € – ‘quoted’ … Œœ Ÿ ƒ ™ ¡ÿ\r\n"), 10},
                {QStringLiteral("Жук 😀 \u0081\u009f end"), 10},
            }},
        {QStringLiteral("empty document"), {}},
        // Pasted text can hold surrogates without their partner; the letters after them
        // must survive, and pairs next to them stay one character.
        {QStringLiteral("lone surrogates"),
            {
                {QStringLiteral("a") + QChar(0xd800) + QStringLiteral("b ") + QChar(0xdc00) + QStringLiteral("c ")
                        + QChar(0xd83d) + QStringLiteral("😀d ") + QChar(0xde00) + QChar(0xde00)
                        + QStringLiteral("e\r\n"),
                    10},
                {QStringLiteral("end") + QChar(0xdbff)},
            }},
    };
}

// A reader shows a surrogate without its partner as the replacement character.
QList<test_support::Paragraph> AsReadersShowThem(QList<test_support::Paragraph> paragraphs)
{
    for (test_support::Paragraph& paragraph : paragraphs) {
        QString& text = paragraph.text;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            else if (text[i].isSurrogate())
                text[i] = QChar::ReplacementCharacter;
        }
    }
    return paragraphs;
}

bool UsesColour(const Fixture& fixture)
{
    return std::any_of(fixture.insertions.begin(), fixture.insertions.end(),
        [](const test_support::Insertion& insertion) { return insertion.colour.isValid(); });
}

// unrtf writes \line as a line of its own and collapses blanks as HTML does.
QList<test_support::Paragraph> AsUnrtfShowsThem(const QList<test_support::Paragraph>& paragraphs)
{
    QList<test_support::Paragraph> lines;
    for (const test_support::Paragraph& paragraph : paragraphs) {
        lines.append(test_support::Paragraph {});
        bool blank = false;
        for (qsizetype i = 0; i < paragraph.text.size(); ++i) {
            const QChar ch = paragraph.text[i];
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

class RtfWriterTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QStringList files;
        const QList<Fixture> fixtures = Fixtures();
        for (qsizetype i = 0; i < fixtures.size(); ++i) {
            const auto document = test_support::BuildPane(fixtures[i].insertions);
            const QString path = dir_.filePath(QStringLiteral("pane%1.rtf").arg(i));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(report::DocumentToRtf(*document));
            files.append(path);
        }
        const test_support::ToolRun run
            = test_support::ConvertToFlatOdt(files, dir_.filePath(QStringLiteral("fodt")), dir_.path());
        libreOfficeError_ = run.error;
    }

    // The streamed RTF equals, byte for byte, what the writer made when it built the whole
    // document in memory: through a buffer of a few bytes, so every boundary is crossed, and
    // through the default buffer, for each fixture and a long result line.
    void sameBytesAsTheWholeDocumentWriter_data()
    {
        AddFixtureRows();
        QTest::newRow("result line of 150000 terms") << -1;
        // The writer reads a long run a piece of 2^14 units at a time: a surrogate pair
        // across the first piece's end, a lone surrogate further on.
        QTest::newRow("pairs and lone surrogates across pieces") << -2;
        // The halves of a pair typed one after the other lie apart in the document's store.
        QTest::newRow("pair apart in the store") << -3;
    }
    void sameBytesAsTheWholeDocumentWriter()
    {
        QFETCH(int, index);
        QList<test_support::Insertion> insertions;
        if (index >= 0) {
            insertions = Fixtures()[index].insertions;
        } else if (index == -2) {
            const QString pair = QString::fromUcs4(U"\U0001F600");
            insertions
                = {{QString(65535, u'x') + pair + QString(70000, u'y') + QChar(0xd800) + QStringLiteral("z"), 10},
                    {QStringLiteral("\r")}};
        } else {
            QString line;
            line.reserve(200000);
            for (int i = 0; i < 150000; ++i)
                line += QString::number(i * 7919) + QStringLiteral(", ");
            insertions = {{QStringLiteral("Sequence generated result : \r\n"), 11}, {line, 10}, {QStringLiteral("\r")}};
        }
        if (index == -3)
            insertions = {{QStringLiteral("ab") + QChar(0xd83d) + QStringLiteral("cd"), 10}, {QStringLiteral("\r")}};
        const auto document = test_support::BuildPane(insertions);
        if (index == -3) {
            QTextCursor cursor(document.get());
            cursor.setPosition(3);
            cursor.insertText(QString(QChar(0xde00)));
            QCOMPARE(document->firstBlock().text(), QStringLiteral("ab\U0001F600cd"));
        }
        const QByteArray expected = ReferenceDocumentToRtf(*document);
        QCOMPARE(report::DocumentToRtf(*document), expected);
        for (const std::size_t capacity : {std::size_t(1), std::size_t(7)}) {
            QByteArray streamed;
            int handOvers = 0;
            report::ByteSink sink(
                [&](std::string_view bytes) {
                    QVERIFY(bytes.size() <= capacity);
                    streamed.append(bytes.data(), qsizetype(bytes.size()));
                    ++handOvers;
                },
                capacity);
            report::WriteDocumentRtf(*document, sink);
            QCOMPARE(streamed, expected);
            QCOMPARE(sink.BytesTaken(), std::uint64_t(expected.size()));
            if (index == -1 || index == -2) // the long lines
                QVERIFY(handOvers > 1000);
            // Handing over whole buffers: each one given away stays as it was handed over,
            // and the sink goes on in the one it gets back.
            std::vector<std::pair<std::unique_ptr<char[]>, std::size_t>> handedOver;
            report::ByteSink swapping(
                [&](std::unique_ptr<char[]> full, std::size_t used) {
                    handedOver.emplace_back(std::move(full), used);
                    return std::make_unique<char[]>(capacity);
                },
                capacity);
            report::WriteDocumentRtf(*document, swapping);
            QByteArray swapped;
            for (const auto& [buffer, used] : handedOver)
                swapped.append(buffer.get(), qsizetype(used));
            QCOMPARE(swapped, expected);
        }
    }

    // Cancel stops the writing at the next hand-over.
    void cancelStopsTheWriting()
    {
        const auto document = test_support::BuildPane({{QString(200000, QLatin1Char('x')), 10}});
        std::atomic<bool> cancel = false;
        std::uint64_t written = 0;
        report::ByteSink sink([&](std::string_view bytes) { written += bytes.size(); }, 4096);
        sink.SetCancelFlag(&cancel);
        sink.SetProgress([&](std::uint64_t bytes) {
            if (bytes >= 3 * 4096)
                cancel = true;
        });
        QVERIFY_THROWS_EXCEPTION(report::WriteCancelled, report::WriteDocumentRtf(*document, sink));
        QCOMPARE(written, std::uint64_t(3 * 4096));
    }

    // Every character beyond ASCII is \uN followed by its byte in code page 1252, as the C
    // library's converter gives it, or by '?' where 1252 has none.
    void fallbackIsTheCodePageByte()
    {
        QCOMPARE(Cp1252Fallback(u'é'), 0xe9);
        QByteArray rtf;
        report::ByteSink sink([&](std::string_view bytes) { rtf.append(bytes.data(), qsizetype(bytes.size())); });
        report::RtfStream stream(sink, {QStringLiteral("Tahoma")}, {});
        stream.BeginParagraph();
        const report::RtfRunFormat format {0, 20};
        stream.Run(format, u"<");
        QByteArray expected;
        for (char16_t unit = 0x80; unit != 0; ++unit) {
            if (QChar::isSurrogate(unit) || unit == 0x2028)
                continue; // a surrogate has its own test, and U+2028 is \line
            const QChar ch(unit);
            stream.Run(format, QStringView(&ch, 1));
            expected += "\\u" + QByteArray::number(static_cast<std::int16_t>(unit)) + "\\'"
                      + QByteArray::number(Cp1252Fallback(unit), 16).rightJustified(2, '0');
        }
        stream.Run(format, u">");
        sink.Flush();
        const qsizetype start = rtf.indexOf('<') + 1;
        const QByteArray written = rtf.mid(start, rtf.indexOf('>', start) - start);
        QCOMPARE(written.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); i += 64) // the first difference, readably
            QCOMPARE(written.mid(i, 64), expected.mid(i, 64));
    }

    // unrtf --text shows the fallback: each character it takes, written as the low byte of its
    // code point (so € comes out as 0xac), and '?' for a fallback of '?'.
    void unrtfTextShowsTheFallback_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("Latin-1") << QStringLiteral("café über ÿ")
                                 << QByteArray("caf\xe9 \xfc"
                                               "ber \xff");
        QTest::newRow("0x80 to 0x9f of 1252") << QStringLiteral("5 € – Œ") << QByteArray("5 \xac \x13 R");
        QTest::newRow("not in 1252") << QStringLiteral("Жук 😀 x") << QByteArray("??? ?? x");
    }
    void unrtfTextShowsTheFallback()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, shown);
        const QString path = dir_.filePath(QStringLiteral("fallback.rtf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(report::DocumentToRtf(*test_support::BuildPane({{text, 10}})));
        file.close();
        const test_support::ToolRun run = test_support::RunTool(
            QStringLiteral("unrtf"), {QStringLiteral("--text"), QStringLiteral("--nopict"), path});
        QVERIFY2(run.ok, qPrintable(run.error));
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
        QVERIFY2(std::all_of(rtf.begin(), rtf.end(), [](char c) { return c > 0; }), "RTF must be plain ASCII");
        QCOMPARE(rtf.contains("\\colortbl"), UsesColour(fixture));
        // \uN takes a signed 16-bit number; readers differ on anything else.
        static const QRegularExpression unicodeEscape(QStringLiteral("\\\\u(-?[0-9]+)"));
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
        const QList<test_support::Paragraph> got = AsUnrtfShowsThem(read.paragraphs);
        QStringList gotLines, expectedLines;
        for (const test_support::Paragraph& line : got)
            gotLines.append(line.text);
        for (const test_support::Paragraph& line : expected)
            expectedLines.append(line.text);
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
            QVERIFY2(read.paragraphs[p].mark == expected[p].mark,
                qPrintable(QStringLiteral("empty line %1: read %2, expected %3")
                               .arg(p + 1)
                               .arg(test_support::Describe(read.paragraphs[p].mark),
                                   test_support::Describe(expected[p].mark))));
        }
    }

private:
    static void AddFixtureRows()
    {
        QTest::addColumn<int>("index");
        const QList<Fixture> fixtures = Fixtures();
        for (qsizetype i = 0; i < fixtures.size(); ++i) {
            QTest::newRow(qPrintable(fixtures[i].name)) << static_cast<int>(i);
        }
    }

    QTemporaryDir dir_;
    QString libreOfficeError_;
};

QTEST_MAIN(RtfWriterTest)
#include "rtf_writer_test.moc"
