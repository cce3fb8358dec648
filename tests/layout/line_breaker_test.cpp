// The line breaker, through the document layout that drives it: lines broken as QTextLayout
// breaks them, by the cached-advance path and through QTextLayout, on screen and on paper.

#include "tests/support/pane_fixture.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QTextBlock>

#include <algorithm>
#include <cmath>
#include <random>

using layout::DocumentLayout;

namespace {

// Line height as QTextEdit gives a line of one font: ascent + descent + leading (if any), up.
qreal LineHeight(int points)
{
    QFont font = test_support::PaneFont();
    font.setPointSize(points);
    const QFontMetricsF metrics(font);
    return std::ceil(metrics.ascent() + metrics.descent() + std::max<qreal>(0, metrics.leading()));
}

// How far below a line of one font the next line of its paragraph starts in QTextEdit:
// ascent + descent + leading, even a negative one, up.
qreal LinePitch(int points)
{
    QFont font = test_support::PaneFont();
    font.setPointSize(points);
    const QFontMetricsF metrics(font);
    return std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
}

struct Piece {
    QString text;
    int points;
};

struct BreakCase {
    const char* name;
    std::vector<Piece> pieces;
    // The width is the width of this text at this size, plus extra pixels.
    QString widthOf;
    int widthPoints;
    qreal extra;
    std::vector<int> starts;
    std::vector<int> heightPoints; // the size whose font gives each line's height
};

TEST(LineBreaks, FollowWidthsBlanksAndFormats)
{
    const std::vector<BreakCase> cases = {
        {"blank hangs past the edge", {{"aaa bbb ccc", 10}}, "aaa bbb", 10, 0, {0, 8}, {10, 10}},
        {"one unit less moves the word", {{"aaa bbb aaa", 10}}, "aaa bbb", 10, -1.0 / 64, {0, 4, 8}, {10, 10, 10}},
        {"several blanks hang", {{"aaa    aaa", 10}}, "aaa", 10, 0, {0, 7}, {10, 10}},
        // One letter throughout, so that four of them fill a line in any face: with different
        // letters which piece fits depends on the system's glyph advances.
        {"word wider than the line", {{"nnnnnnnnnn", 10}}, "nnnn", 10, 0.5, {0, 4, 8}, {10, 10, 10}},
        {"long word after a short one", {{"nn nnnnnnnnnn", 10}}, "nnnn", 10, 0.5, {0, 3, 7, 11}, {10, 10, 10, 10}},
        // 'y' draws past its advance: the word must fit with that overhang.
        {"overhang of the last glyph", {{"aaa fly bb", 10}}, "aaa fly", 10, 0, {0, 4}, {10, 10}},
        {"overhang that fits", {{"aaa fly bb", 10}}, "aaa fly", 10, 2, {0, 8}, {10, 10}},
        {"numbers break after their comma's blank", {{"1, 2, 3, 5, 8.", 10}}, "1, 2, 3,", 10, 0, {0, 9}, {10, 10}},
        // A word split across sizes is one word; each line is as tall as its largest font.
        {"mixed sizes", {{"aaaa ", 8}, {"Bb", 11}, {"bb cc", 8}}, "Bbbb", 11, 0.5, {0, 5, 10}, {8, 11, 8}},
        {"larger size on the second line only", {{"aaaa bbbb ", 10}, {"cccc", 11}}, "aaaa bbbb", 10, 1, {0, 10},
            {10, 11}},
        {"empty paragraph", {}, "x", 10, 0, {0}, {8}},
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = test_support::PaneDocument();
        for (const Piece& piece : c.pieces)
            test_support::Append(*document, piece.text, piece.points);
        const qreal width = test_support::TextWidth(c.widthOf, c.widthPoints) + c.extra;
        layout::DocumentLayout layout(*document, width);
        ASSERT_EQ(layout.LineCount(), int(c.starts.size()))
            << test_support::Describe(test_support::ShapeOf(layout, *document)) << width;
        qreal top = 0;
        qreal bottom = 0;
        for (int i = 0; i < layout.LineCount(); ++i) {
            const layout::DocumentLayout::Line line = layout.LineAt(i);
            EXPECT_EQ(line.position, c.starts[std::size_t(i)]) << "line " << i;
            EXPECT_EQ(line.height, LineHeight(c.heightPoints[std::size_t(i)])) << "line " << i;
            EXPECT_EQ(line.top, top);
            bottom = top + line.height;
            top += LinePitch(c.heightPoints[std::size_t(i)]);
        }
        EXPECT_EQ(layout.Height(), bottom);
        // And QTextLayout agrees, whatever the fixture above says.
        EXPECT_EQ(test_support::ShapeOf(layout, *document), test_support::QtShapeOf(*document, width));
    }
}

TEST(LineBreaks, EmptyParagraphTakesItsMarksSize)
{
    auto document = test_support::PaneDocument();
    test_support::Append(*document, QStringLiteral("Heading\n"), 11);
    test_support::Append(*document, QStringLiteral("\n"), 11);
    test_support::Append(*document, QStringLiteral("body"), 10);
    layout::DocumentLayout layout(*document, 300);
    ASSERT_EQ(layout.LineCount(), 3);
    EXPECT_EQ(layout.LineAt(1).height, LineHeight(11));
    // Qt's own document layout, of a QTextDocument with the same paragraphs, stacks the same heights.
    const std::unique_ptr<QTextDocument> copy = test_support::QtDocumentOf(*document);
    copy->setDocumentMargin(0);
    copy->setTextWidth(300);
    QAbstractTextDocumentLayout* qt = copy->documentLayout();
    for (int b = 0; b < 3; ++b) {
        const QRectF rect = qt->blockBoundingRect(copy->findBlockByNumber(b));
        EXPECT_EQ(layout.LineAt(b).top, rect.top()) << "block " << b;
        EXPECT_EQ(layout.LineAt(b).height, rect.height()) << "block " << b;
    }
}

// The pane's line width in the main window (449 pixels less frame and margins), without and
// with its scroll bar, and narrower ones.
TEST(QtComparison, ReportBlockBreaksAsQTextLayout)
{
    auto document = test_support::PaneDocument();
    test_support::AppendReportBlock(*document, test_support::ResultLine(60));
    test_support::AppendReportBlock(*document, test_support::ResultLine(3000));
    test_support::AppendReportBlock(*document, QStringLiteral("No result to be diplayed."));
    for (const qreal width : {439.0, 425.0, 300.0, 101.5, 40.0, 7.0}) {
        SCOPED_TRACE(width);
        layout::DocumentLayout layout(*document, width);
        const auto ours = test_support::ShapeOf(layout, *document);
        const auto qt = test_support::QtShapeOf(*document, width);
        EXPECT_EQ(ours, qt) << "ours:\n" << test_support::Describe(ours) << "Qt:\n" << test_support::Describe(qt);
    }
}

// Random Latin text in random sizes and widths: words, punctuation of every kind, runs of
// blanks, glyphs that overhang, sizes changing inside words, widths down to a character.
TEST(QtComparison, RandomLatinParagraphsBreakAsQTextLayout)
{
    std::mt19937 random(20261215);
    const QString alphabet
        = QStringLiteral("abcdefghijklmnopqrstuvwxyzLYfkvtxyABC0123456789,.:;-!?()/'\"%$&+=#@[]*<>_~|\\{}`^"
                         "\u00e9\u00fc\u00c0\u00ff");
    for (int round = 0; round < 400; ++round) {
        auto document = test_support::PaneDocument();
        const int paragraphs = 1 + test_support::Roll(random, 3);
        for (int p = 0; p < paragraphs; ++p) {
            const int pieces = 1 + test_support::Roll(random, 5);
            for (int k = 0; k < pieces; ++k) {
                QString text;
                const int length = test_support::Roll(random, 250);
                const int blankEvery = 2 + test_support::Roll(random, 10);
                for (int i = 0; i < length; ++i)
                    text += test_support::Roll(random, blankEvery) == 0
                              ? QChar(u' ')
                              : alphabet.at(test_support::Roll(random, int(alphabet.size())));
                test_support::Append(*document, text, 6 + test_support::Roll(random, 16));
            }
            if (p + 1 < paragraphs)
                test_support::Append(*document, QStringLiteral("\n"), 0);
        }
        const qreal width = qreal(1 + test_support::Roll(random, 500)) + qreal(test_support::Roll(random, 64)) / 64;
        SCOPED_TRACE(testing::Message() << "round " << round << " width " << width);
        layout::DocumentLayout layout(*document, width);
        const auto ours = test_support::ShapeOf(layout, *document);
        const auto qt = test_support::QtShapeOf(*document, width);
        ASSERT_EQ(ours, qt) << "text: " << document->ToPlainText().toStdString();
    }
}

// A Compute's result line is kept as its 8-bit bytes, given a slice at a time, and read in
// place; typed text splits it into 8-bit and UTF-16 pieces. It breaks as QTextLayout breaks
// the same text, fresh and kept up to date edit by edit.
TEST(QtComparison, ResultLineKeptInEightBitsBreaksAsQTextLayout)
{
    auto document = test_support::PaneDocument();
    test_support::Append(*document, QStringLiteral("Sequence generated result : \n"), 11);
    const QByteArray bytes = test_support::ResultLine(12000).toLatin1();
    QTextCharFormat body;
    body.setFontPointSize(10);
    {
        const layout::TextDocument::UndoPause pause(*document);
        for (qsizetype from = 0; from < bytes.size(); from += 5000) {
            const layout::Position end = document->Length();
            document->Replace({.from = end,
                .to = end,
                .text = QString(),
                .format = body,
                .latin1 = {.bytes = bytes, .from = from, .size = 5000}});
        }
    }
    const layout::Position start = document->Paragraph(1).first;
    ASSERT_EQ(document->Length() - start, bytes.size());
    layout::DocumentLayout live(*document, 425);
    // Typed into the middle of a word, after a blank, and over a stretch's end.
    for (const auto& [at, text] : {std::pair {30001, QStringLiteral("7")}, std::pair {40000, QStringLiteral("x ")},
             std::pair {20000, QStringLiteral("\u00e9t\u00e9, 12")}}) {
        document->Replace({.from = start + at, .to = start + at, .text = text, .format = body});
        EXPECT_EQ(test_support::ShapeOf(live, *document), test_support::QtShapeOf(*document, 425)) << at;
    }
    for (const qreal width : {425.0, 101.5, 7.0}) {
        layout::DocumentLayout layout(*document, width);
        EXPECT_EQ(test_support::ShapeOf(layout, *document), test_support::QtShapeOf(*document, width)) << width;
    }
}

// Text that needs shaping goes through QTextLayout a slice at a time: the slices join up.
TEST(QtComparison, ShapedParagraphLongerThanASlice)
{
    auto document = test_support::PaneDocument();
    QString text = test_support::ResultLine(9000);
    text.insert(5000, QStringLiteral("\u0416\u0436 \u05e9\u05dc\u05d5\u05dd e\u0301 \t"));
    test_support::Append(*document, text, 10);
    // A right-to-left paragraph: its direction is decided by its first letter, for every slice.
    test_support::Append(*document, QStringLiteral("\n\u05e9\u05dc\u05d5\u05dd ") + test_support::ResultLine(4000), 10);
    ASSERT_GT(text.size(), 70000);
    for (const qreal width : {425.0, 300.0, 33.0, 7.0}) {
        layout::DocumentLayout layout(*document, width);
        EXPECT_EQ(test_support::ShapeOf(layout, *document), test_support::QtShapeOf(*document, width)) << width;
    }
}

// On paper: fonts measured at the printer's resolution, lines broken as Qt's document layout
// breaks them for that device (plain Latin lines and a paragraph that needs shaping).
TEST(Printing, BreaksAtThePrintersResolutionAsQtsDocumentLayout)
{
    QImage page(10, 10, QImage::Format_RGB32);
    page.setDotsPerMeterX(11811); // 300 dots per inch
    page.setDotsPerMeterY(11811);
    auto document = test_support::PaneDocument();
    test_support::AppendReportBlock(*document, test_support::ResultLine(400));
    test_support::Append(*document, QStringLiteral("\u0416\u0436 ") + test_support::ResultLine(100), 10);
    const qreal width = 1700;
    layout::DocumentLayout layout(*document, width, &page);
    const std::unique_ptr<QTextDocument> copy = test_support::QtDocumentOf(*document);
    copy->documentLayout()->setPaintDevice(&page);
    copy->setDocumentMargin(0);
    copy->setTextWidth(width);
    EXPECT_EQ(copy->size().height(), layout.Height());
    std::vector<test_support::BlockShape> qt;
    for (QTextBlock block = copy->begin(); block.isValid(); block = block.next()) {
        test_support::BlockShape shape;
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            shape.starts.push_back(block.layout()->lineAt(i).textStart());
            shape.heights.push_back(block.layout()->lineAt(i).height());
        }
        qt.push_back(shape);
    }
    const auto ours = test_support::ShapeOf(layout, *document);
    EXPECT_EQ(ours, qt) << "ours:\n" << test_support::Describe(ours) << "Qt:\n" << test_support::Describe(qt);
    EXPECT_GT(layout.LineCount(), 20);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
