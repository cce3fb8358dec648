// A text longer than an int counts: one result line of more than 2^31 characters, built from
// one 64 MiB Latin-1 store handed over again and again (the document shares it, no copy), read,
// edited and broken into lines past 2^31. Laying the whole line out costs seconds a 10^8
// characters, so the breaker is asked for lines there directly.

#include "layout/line_breaker.h"
#include "layout/text_document.h"
#include "tests/support/pane_fixture.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <memory>

namespace {

using layout::Position;

// Digits and a blank, nine characters over and over: the character at p is Pattern(p).
constexpr qsizetype Period = 9;
// A store of about 64 MiB, a whole number of periods so that the pattern runs on across stores.
constexpr qsizetype StoreSize = (qsizetype(64) << 20) / Period * Period;
constexpr int Stores = 33;
constexpr Position LineLength = Position(StoreSize) * Stores;
constexpr Position IntCount = Position(1) << 31;

char Pattern(Position p)
{
    return p % Period == Period - 1 ? ' ' : char('1' + p % Period);
}

QString PatternText(Position from, Position to)
{
    QString text;
    for (Position p = from; p < to; ++p)
        text += QLatin1Char(Pattern(p));
    return text;
}

// One paragraph of LineLength characters, then a short paragraph after it.
std::unique_ptr<layout::TextDocument> HugeDocument()
{
    QByteArray store(StoreSize, Qt::Uninitialized);
    for (qsizetype i = 0; i < store.size(); ++i)
        store[i] = Pattern(i);
    auto document = test_support::PaneDocument();
    const layout::TextDocument::UndoPause pause(*document);
    layout::TextDocument::Edit edit;
    for (int i = 0; i < Stores; ++i) {
        // Slices of the one store, as a Compute hands its result line over.
        for (const auto& [from, size] :
            {std::pair<qsizetype, qsizetype>(0, StoreSize / 2), std::pair<qsizetype, qsizetype>(StoreSize / 2, -1)}) {
            edit.from = edit.to = document->Length();
            edit.latin1 = {.bytes = store, .from = from, .size = size};
            document->Replace(edit);
        }
    }
    test_support::Append(*document, QStringLiteral("\ntail words here"), 0);
    return document;
}

} // namespace

TEST(HugeDocument, ReadsAndEditsPastAnIntsCount)
{
    static_assert(LineLength > IntCount);
    const auto document = HugeDocument();
    ASSERT_EQ(document->Length(), LineLength + 1 + 15);
    ASSERT_EQ(document->ParagraphCount(), 2);
    EXPECT_EQ(document->Paragraph(0), std::pair(Position(0), LineLength));
    EXPECT_EQ(document->ParagraphAt(LineLength + 3), std::pair(LineLength + 1, LineLength + 16));
    EXPECT_EQ(document->ParagraphIndexAt(IntCount + 7), 0);
    for (const Position p :
        {IntCount - 1, IntCount, IntCount + 1, Position(StoreSize) * 32 - 1, Position(StoreSize) * 32, LineLength - 1})
        EXPECT_EQ(document->CharacterAt(p), QLatin1Char(Pattern(p))) << "at " << p;
    EXPECT_EQ(document->Text(IntCount - 6, IntCount + 6), PatternText(IntCount - 6, IntCount + 6));
    EXPECT_EQ(document->Text(LineLength - 3, LineLength + 5),
        PatternText(LineLength - 3, LineLength) + QChar::ParagraphSeparator + "tail");
    Position visited = 0;
    document->VisitText(IntCount, IntCount + 100'000, [&](QStringView part) {
        EXPECT_EQ(part.first(std::min<qsizetype>(part.size(), 4)).toString(),
            PatternText(IntCount + visited, IntCount + visited + std::min<qsizetype>(part.size(), 4)));
        visited += part.size();
    });
    EXPECT_EQ(visited, 100'000);

    // An edit past 2^31 goes into the history and comes back out of it.
    const Position at = IntCount + 5;
    layout::TextDocument::Edit typing;
    typing.from = typing.to = at;
    typing.text = QStringLiteral("XY");
    typing.kind = layout::MergeKind::Typing;
    ASSERT_EQ(document->Replace(typing), std::pair(at, at + 2));
    EXPECT_EQ(
        document->Text(at - 1, at + 3), QLatin1Char(Pattern(at - 1)) + QStringLiteral("XY") + QLatin1Char(Pattern(at)));
    EXPECT_EQ(document->Length(), LineLength + 18);
    document->Undo();
    EXPECT_EQ(document->Text(at - 1, at + 1), PatternText(at - 1, at + 1));
    EXPECT_EQ(document->Length(), LineLength + 16);
}

TEST(HugeDocument, BreaksLinesPastAnIntsCount)
{
    const auto document = HugeDocument();
    // The same text in a small paragraph, laid out from the same place in the pattern.
    auto small = test_support::PaneDocument();
    test_support::Append(*small, PatternText(0, 4000) + "\ntail words here", 0);
    constexpr qreal Width = 100;
    layout::FontTable fonts(nullptr);
    layout::FontTable smallFonts(nullptr);

    layout::Breaker huge(*document, fonts, Width, 0, {});
    layout::Breaker reference(*small, smallFonts, Width, 0, {});
    ASSERT_EQ(huge.Length(), LineLength);
    ASSERT_TRUE(huge.AllRunsCached());
    // A line start past 2^31 that is a whole number of periods on from a start in the small one.
    const Position from = (IntCount / Period + 1) * Period + Period;
    Position hugeAt = from;
    Position smallAt = Period;
    for (int line = 0; line < 5; ++line) {
        const layout::BrokenLine ours = huge.BreakCached(hugeAt);
        const layout::BrokenLine expected = reference.BreakCached(smallAt);
        ASSERT_FALSE(ours.needsShaping);
        ASSERT_GT(ours.length, 0);
        EXPECT_EQ(ours.length, expected.length) << "line " << line;
        EXPECT_EQ(ours.metric.height, expected.metric.height);
        hugeAt += ours.length;
        smallAt += expected.length;
    }
    // The paragraph after the long line starts past 2^31: its text is read from there.
    layout::Breaker tail(*document, fonts, Width, 1, {});
    layout::Breaker smallTail(*small, smallFonts, Width, 1, {});
    ASSERT_EQ(tail.Length(), 15);
    for (Position at = 0, smallTailAt = 0; at < 15;) {
        const layout::BrokenLine ours = tail.BreakCached(at);
        const layout::BrokenLine expected = smallTail.BreakCached(smallTailAt);
        ASSERT_GT(ours.length, 0);
        ASSERT_EQ(ours.length, expected.length) << "at " << at;
        at += ours.length;
        smallTailAt += expected.length;
    }
}

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
