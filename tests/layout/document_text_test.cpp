// Reading the document's text through TextDocument: ranges read in a pass, one-off reads and
// visits against the text the test put in, and a reader's known text.

#include "layout/document_text.h"
#include "layout/text_document.h"
#include "tests/support/pane_fixture.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <algorithm>
#include <random>

namespace {

// Ranges read in a pass and one-off reads give the text as it was put in, also where text
// typed into the result line in its format joins pieces stored apart.
TEST(Reading, RangesReadAsTheDocumentHoldsThem)
{
    auto document = test_support::PaneDocument();
    QString result = test_support::ResultLine(60000);
    test_support::Append(*document, QStringLiteral("Head\n"), 11);
    test_support::Append(*document, result, 10);
    test_support::Append(*document, QStringLiteral("\ntail"), 11);
    const layout::Position resultStart = document->Paragraph(1).first;
    const int typedAt = 300000;
    document->Replace({.from = resultStart + typedAt,
        .to = resultStart + typedAt,
        .text = QStringLiteral("typed"),
        .format = document->CharFormatAt(resultStart + typedAt)});
    result.insert(typedAt, QStringLiteral("typed"));
    const QString raw = QStringLiteral("Head") + QChar::ParagraphSeparator + result + QChar::ParagraphSeparator
                      + QStringLiteral("tail");
    const int length = int(document->Length());
    ASSERT_EQ(length, raw.size());
    ASSERT_GT(length, 1 << 19);
    std::mt19937 random(3);
    layout::TextReader reader(*document);
    int from = 0;
    for (int read = 0; read < 300; ++read) {
        // Mostly in order, as a layout pass reads; now and then anywhere.
        if (test_support::Roll(random, 8) == 0)
            from = test_support::Roll(random, length);
        const int to = std::min(length, from + 1 + test_support::Roll(random, 1 << 14));
        const QString expected = raw.mid(from, to - from);
        ASSERT_EQ(reader.Read(from, to), expected) << from << ".." << to;
        ASSERT_EQ(document->Text(from, to), expected) << from << ".." << to;
        // Inside one paragraph, visiting gives the same characters without a copy.
        const auto [start, end] = document->ParagraphAt(from);
        const layout::Position stop = std::min<layout::Position>(to, end);
        QString visited;
        document->VisitText(from, stop, [&](QStringView piece) { visited += piece; });
        ASSERT_EQ(visited, raw.mid(from, stop - from)) << from << ".." << stop;
        // The stored stretch from there on is a view of the same characters, up to a piece's end.
        const layout::TextDocument::StoredText stored = reader.Stored(from, to);
        const QString storedText = stored.latin1.isEmpty() ? stored.utf16.toString() : QString(stored.latin1);
        ASSERT_EQ(storedText, raw.mid(from, storedText.size())) << from << ".." << to;
        ASSERT_LE(storedText.size(), to - from);
        ASSERT_EQ(storedText.isEmpty(), raw.at(from) == QChar::ParagraphSeparator) << from;
        from = to < length ? to : 0;
    }
}

// A range inside the text the reader was told the document holds comes from there; any
// other range comes from the document.
TEST(Reading, KnownTextServesTheRangesInsideIt)
{
    auto document = test_support::PaneDocument();
    test_support::Append(*document, QStringLiteral("0123456789"), 10);
    const QString known = QStringLiteral("abcde");
    layout::TextReader reader(*document);
    reader.SetKnownText(3, known);
    EXPECT_EQ(reader.Read(4, 7), QStringLiteral("bcd"));
    EXPECT_EQ(reader.Read(3, 8), known);
    EXPECT_EQ(reader.Read(2, 5), QStringLiteral("234"));
    EXPECT_EQ(reader.Read(6, 9), QStringLiteral("678"));
    EXPECT_EQ(reader.Stored(4, 20).utf16, QStringView(known).mid(1));
    EXPECT_EQ(reader.Stored(4, 6).utf16, QStringView(known).mid(1, 2));
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
