// A text longer than an int counts: one result line of more than 2^31 characters (the pane
// fixture's, from one 64 MiB Latin-1 store the document shares), read, edited and broken into
// lines past 2^31. Laying the whole line out would take seconds, so the breaker is asked for
// lines there directly.

#include "layout/line_breaker.h"
#include "layout/text_document.h"
#include "tests/support/pane_fixture.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <memory>

namespace {

using layout::Position;
using test_support::HugeLineCharacter;
using test_support::HugeLineDocument;
using test_support::HugeLineLength;
using test_support::HugeLinePeriod;
using test_support::HugeLineText;
constexpr Position IntCount = Position(1) << 31;

} // namespace

TEST(HugeDocument, ReadsAndEditsPastAnIntsCount)
{
    static_assert(HugeLineLength > IntCount);
    const auto document = HugeLineDocument();
    ASSERT_EQ(document->Length(), HugeLineLength + 1 + 15);
    ASSERT_EQ(document->ParagraphCount(), 2);
    EXPECT_EQ(document->Paragraph(0), std::pair(Position(0), HugeLineLength));
    EXPECT_EQ(document->ParagraphAt(HugeLineLength + 3), std::pair(HugeLineLength + 1, HugeLineLength + 16));
    EXPECT_EQ(document->ParagraphIndexAt(IntCount + 7), 0);
    for (const Position p : {IntCount - 1, IntCount, IntCount + 1, Position(test_support::HugeLineStoreSize) * 32 - 1,
             Position(test_support::HugeLineStoreSize) * 32, HugeLineLength - 1})
        EXPECT_EQ(document->CharacterAt(p), QLatin1Char(HugeLineCharacter(p))) << "at " << p;
    EXPECT_EQ(document->Text(IntCount - 6, IntCount + 6), HugeLineText(IntCount - 6, IntCount + 6));
    EXPECT_EQ(document->Text(HugeLineLength - 3, HugeLineLength + 5),
        HugeLineText(HugeLineLength - 3, HugeLineLength) + QChar::ParagraphSeparator + "tail");
    Position visited = 0;
    document->VisitText(IntCount, IntCount + 100'000, [&](QStringView part) {
        EXPECT_EQ(part.first(std::min<qsizetype>(part.size(), 4)).toString(),
            HugeLineText(IntCount + visited, IntCount + visited + std::min<qsizetype>(part.size(), 4)));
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
    EXPECT_EQ(document->Text(at - 1, at + 3),
        QLatin1Char(HugeLineCharacter(at - 1)) + QStringLiteral("XY") + QLatin1Char(HugeLineCharacter(at)));
    EXPECT_EQ(document->Length(), HugeLineLength + 18);
    document->Undo();
    EXPECT_EQ(document->Text(at - 1, at + 1), HugeLineText(at - 1, at + 1));
    EXPECT_EQ(document->Length(), HugeLineLength + 16);
}

TEST(HugeDocument, BreaksLinesPastAnIntsCount)
{
    const auto document = HugeLineDocument();
    // The same text in a small paragraph, laid out from the same place in the pattern.
    auto small = test_support::PaneDocument();
    test_support::Append(*small, HugeLineText(0, 4000) + "\ntail words here", 0);
    constexpr qreal Width = 100;
    layout::FontTable fonts(nullptr);
    layout::FontTable smallFonts(nullptr);

    layout::Breaker huge(*document, fonts, Width, 0, {});
    layout::Breaker reference(*small, smallFonts, Width, 0, {});
    ASSERT_EQ(huge.Length(), HugeLineLength);
    ASSERT_TRUE(huge.AllRunsCached());
    // A line start past 2^31 that is a whole number of periods on from a start in the small one.
    const Position from = (IntCount / HugeLinePeriod + 1) * HugeLinePeriod + HugeLinePeriod;
    Position hugeAt = from;
    Position smallAt = HugeLinePeriod;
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
