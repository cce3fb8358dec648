// The RTF written for the pane, byte by byte: streamed through buffers of any size it equals
// what a plain reference writer makes of the whole document, Cancel stops it, and every
// character beyond ASCII carries its code page 1252 fallback. tests/report/rtf_readback_test.cpp
// reads the same panes back with real readers.
#include "report/byte_sink.h"
#include "report/rtf_stream.h"
#include "report/rtf_writer.h"
#include "tests/report/rtf_fixtures.h"
#include "tests/report/rtf_reference_writer.h"
#include "tests/support/pane_fixture.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

class RtfWriterTest : public QObject {
    Q_OBJECT

private slots:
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
        // The reference writer reads a QTextDocument built the same way as the pane's.
        const auto reference = test_support::BuildPane(insertions);
        const auto document = test_support::BuildPaneContents(insertions);
        if (index == -3) {
            QTextCursor cursor(reference.get());
            cursor.setPosition(3);
            cursor.insertText(QString(QChar(0xde00)));
            document->Replace(
                {.from = 3, .to = 3, .text = QString(QChar(0xde00)), .format = document->CharFormatAt(3)});
            QCOMPARE(document->Text(0, document->Paragraph(0).second), QStringLiteral("ab\U0001F600cd"));
        }
        const QByteArray expected = ReferenceDocumentToRtf(*reference);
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
        const auto document = test_support::BuildPaneContents({{QString(200000, QLatin1Char('x')), 10}});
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
};

QTEST_MAIN(RtfWriterTest)
#include "rtf_writer_test.moc"
