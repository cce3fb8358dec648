// The document layout: queries and painting against the lines and Qt's picture, a new width,
// progress, edit by edit against a fresh layout, and the change notices of edits.

#include "layout/text_document.h"
#include "tests/support/pane_fixture.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>

using layout::DocumentLayout;

namespace {

// Every line of a layout with its text, to compare a layout before and after a change.
// With the x of each line's first character when asked (shaping every line), which shows
// its direction and alignment.
struct LineWithText {
    layout::DocumentLayout::Line line;
    QString text;
    qreal startX = 0;
};

std::vector<LineWithText> AllLines(
    const layout::DocumentLayout& layout, const layout::TextDocument& document, bool withX = false)
{
    std::vector<LineWithText> lines;
    for (int i = 0; i < layout.LineCount(); ++i) {
        const layout::DocumentLayout::Line line = layout.LineAt(i);
        lines.push_back({line, document.Text(line.position, line.position + line.length),
            withX ? layout.XForPosition(line.position) : 0});
    }
    return lines;
}

// Text inserted at a position as typing puts it there, in the format of what is before it.
void InsertAt(layout::TextDocument& document, layout::Position at, const QString& text)
{
    document.Replace({.from = at, .to = at, .text = text, .format = document.CharFormatAt(at)});
}

// The runs of [from, to) take the properties format sets, keeping the others: a change of
// formats only, made as the same text in new formats, run by run.
void MergeFormat(
    layout::TextDocument& document, layout::Position from, layout::Position to, const QTextCharFormat& format)
{
    std::vector<std::pair<std::pair<layout::Position, layout::Position>, QTextCharFormat>> runs;
    for (int p = document.ParagraphIndexAt(from); p < document.ParagraphCount(); ++p) {
        const auto [start, end] = document.Paragraph(p);
        if (start > to)
            break;
        document.VisitFormats(std::max(start, from), std::min(end, to),
            [&](layout::Position runStart, layout::Position runEnd, const QTextCharFormat& own) {
                QTextCharFormat merged = own;
                merged.merge(format);
                runs.push_back({{runStart, runEnd}, merged});
            });
    }
    for (const auto& [range, merged] : runs) {
        document.Replace({.from = range.first,
            .to = range.second,
            .text = document.Text(range.first, range.second),
            .format = merged});
    }
}

// What a change notice promises, checked against the lines before and after it: the lines
// before its range are the old ones, those after it the old ones moved by the edit's length
// and the height change, and the range starts where it says in both.
void ExpectNoticeAgrees(const std::vector<LineWithText>& before, const std::vector<LineWithText>& after,
    const layout::LayoutChange& change, qreal heightBefore, qreal heightAfter, int lengthChange, int blockChange)
{
    ASSERT_GE(change.firstLine, 0);
    ASSERT_LE(std::size_t(change.firstLine + change.removedLines), before.size());
    ASSERT_LE(std::size_t(change.firstLine + change.addedLines), after.size());
    EXPECT_EQ(before.size() - std::size_t(change.removedLines), after.size() - std::size_t(change.addedLines));
    EXPECT_EQ(change.heightChange, heightAfter - heightBefore);
    if (std::size_t(change.firstLine) < after.size()) {
        EXPECT_EQ(change.top, after[std::size_t(change.firstLine)].line.top);
        EXPECT_EQ(change.firstBlock, after[std::size_t(change.firstLine)].line.block);
    }
    if (std::size_t(change.firstLine) < before.size()) {
        EXPECT_EQ(change.top, before[std::size_t(change.firstLine)].line.top);
    }
    const auto same = [](const LineWithText& old, const LineWithText& now, int blocks, int length, qreal height) {
        return now.line.block == old.line.block + blocks && now.line.position == old.line.position + length
            && now.line.length == old.line.length && now.line.top == old.line.top + height
            && now.line.height == old.line.height && now.line.ascent == old.line.ascent && now.text == old.text
            && now.startX == old.startX;
    };
    for (std::size_t i = 0; i < std::size_t(change.firstLine); ++i)
        ASSERT_TRUE(same(before[i], after[i], 0, 0, 0)) << "line " << i << " before the range";
    const std::size_t oldTail = std::size_t(change.firstLine + change.removedLines);
    const std::size_t newTail = std::size_t(change.firstLine + change.addedLines);
    for (std::size_t i = 0; oldTail + i < before.size() && newTail + i < after.size(); ++i) {
        ASSERT_TRUE(same(before[oldTail + i], after[newTail + i], blockChange, lengthChange, change.heightChange))
            << "old line " << oldTail + i << " after the range, now " << newTail + i;
    }
}

TEST(Queries, AgreeWithTheLines)
{
    auto document = test_support::PaneDocument();
    test_support::AppendReportBlock(*document, test_support::ResultLine(800));
    layout::DocumentLayout layout(*document, 425);
    qreal top = 0;
    for (int i = 0; i < layout.LineCount(); ++i) {
        const layout::DocumentLayout::Line line = layout.LineAt(i);
        ASSERT_EQ(line.top, top);
        EXPECT_EQ(layout.LineIndexAtY(top), i);
        EXPECT_EQ(layout.LineIndexAtY(top + line.height - 0.5), i);
        EXPECT_EQ(layout.LineIndexForPosition(line.position), i);
        if (line.length > 1) {
            // A caret placed at a character's x is hit again by a click there.
            const layout::Position position = line.position + line.length / 2;
            const qreal x = layout.XForPosition(position);
            EXPECT_GT(x, 0);
            EXPECT_EQ(layout.PositionAt(QPointF(x, top + 1)), position) << "line " << i;
        }
        top += line.height;
    }
    EXPECT_EQ(layout.Height(), top);
    EXPECT_EQ(layout.LineIndexAtY(-5), 0);
    EXPECT_EQ(layout.LineIndexAtY(top + 100), layout.LineCount() - 1);
}

// Lines painted one by one from our layout give the picture Qt's own document layout paints.
TEST(Painting, LinesDrawnOneByOneMatchQtsPicture)
{
    auto document = test_support::PaneDocument();
    test_support::AppendReportBlock(*document, test_support::ResultLine(300));
    test_support::Append(*document, QStringLiteral("Wolf & fly: (y)\n"), 14);
    // Wrapped lines of fonts with a negative leading: Qt steps them closer than they are tall.
    test_support::Append(
        *document, QStringLiteral("Start of Fibonacci Sequence. ").repeated(6) + QStringLiteral("\n"), 11);
    test_support::Append(*document, QStringLiteral("small words of the pane's own size ").repeated(6), 8);
    const qreal width = 425;
    layout::DocumentLayout layout(*document, width);
    const QSize size(int(width) + 8, int(std::ceil(layout.Height())));
    QImage ours(size, QImage::Format_RGB32);
    ours.fill(Qt::white);
    {
        QPainter painter(&ours);
        for (int i = 0; i < layout.LineCount(); ++i) {
            const layout::DocumentLayout::Line line = layout.LineAt(i);
            layout.DrawLine(painter, line, QPointF(0, line.top));
        }
    }
    const std::unique_ptr<QTextDocument> copy = test_support::QtDocumentOf(*document);
    copy->setDocumentMargin(0);
    copy->setTextWidth(width);
    QImage qt(size, QImage::Format_RGB32);
    qt.fill(Qt::white);
    {
        QPainter painter(&qt);
        copy->drawContents(&painter);
    }
    if (const char* dir = std::getenv("TARVOLIN_LAYOUT_PICTURES")) {
        ours.save(QString::fromLocal8Bit(dir) + QStringLiteral("/ours.png"));
        qt.save(QString::fromLocal8Bit(dir) + QStringLiteral("/qt.png"));
    }
    EXPECT_EQ(copy->size().height(), layout.Height());
    int inked = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            inked += qGray(ours.pixel(x, y)) < 128 ? 1 : 0;
    }
    EXPECT_GT(inked, 5000);
    EXPECT_TRUE(ours == qt);
}

TEST(Width, NewWidthGivesAFreshLayout)
{
    auto document = test_support::PaneDocument();
    test_support::AppendReportBlock(*document, test_support::ResultLine(2000));
    layout::DocumentLayout layout(*document, 439);
    int changes = 0;
    QObject::connect(&layout, &layout::DocumentLayout::Changed, [&](const layout::LayoutChange&) { ++changes; });
    layout.SetWidth(425);
    EXPECT_EQ(changes, 1);
    layout::DocumentLayout fresh(*document, 425);
    EXPECT_EQ(test_support::ShapeOf(layout, *document), test_support::ShapeOf(fresh, *document));
    EXPECT_EQ(layout.Height(), fresh.Height());
}

// A whole layout reports rising progress up to the document's characters and gives the lines
// it gives without; a report that throws stops it there and out of the constructor, leaving
// no half-made layout listening to the document. Plain Latin (cached advances) and shaped text.
TEST(Progress, ReportsRiseAndAThrowStopsTheLayout)
{
    struct Stop {};
    for (const QString& text : {test_support::ResultLine(20000), QStringLiteral("Привет, 12 ").repeated(20000)}) {
        auto document = test_support::PaneDocument();
        test_support::AppendReportBlock(*document, text);
        const auto total = std::uint64_t(document->Length());
        std::vector<std::uint64_t> reports;
        layout::DocumentLayout reported(*document, 425, nullptr, [&](std::uint64_t done) { reports.push_back(done); });
        ASSERT_GT(reports.size(), 2U);
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
        EXPECT_GT(reports.front(), 0U);
        EXPECT_LE(reports.back(), total);
        layout::DocumentLayout plain(*document, 425);
        EXPECT_EQ(test_support::ShapeOf(reported, *document), test_support::ShapeOf(plain, *document));

        int calls = 0;
        EXPECT_THROW(layout::DocumentLayout(*document, 425, nullptr,
                         [&](std::uint64_t) {
                             if (++calls == 2)
                                 throw Stop {};
                         }),
            Stop);
        EXPECT_EQ(calls, 2);

        // The document goes on: edits reach the layouts that were made, as before.
        InsertAt(*document, document->Length(), QStringLiteral("one more line"));
        layout::DocumentLayout fresh(*document, 425);
        EXPECT_EQ(test_support::ShapeOf(reported, *document), test_support::ShapeOf(fresh, *document));
    }
}

// After each random edit the incrementally kept layout equals a fresh one of the same text:
// at the pane's width and at narrow ones, with line separators (Shift+Return), combining marks
// and characters from fallback fonts among the edits.
class RandomEdits : public testing::TestWithParam<qreal> {};

TEST_P(RandomEdits, MatchAFreshLayout)
{
    const qreal width = GetParam();
    std::mt19937 random(7 + unsigned(width));
    // A long result line at the pane's width; a shorter one where lines hold a few numbers.
    const int terms = width > 300 ? 4000 : 400;
    auto document = test_support::PaneDocument();
    test_support::AppendReportBlock(*document, test_support::ResultLine(terms));
    test_support::AppendReportBlock(*document, test_support::ResultLine(40));
    layout::DocumentLayout layout(*document, width);
    std::vector<layout::LayoutChange> notices;
    QObject::connect(&layout, &layout::DocumentLayout::Changed,
        [&](const layout::LayoutChange& change) { notices.push_back(change); });
    const QString separator(QChar::LineSeparator);
    const QStringList snippets = {QStringLiteral("7"), QStringLiteral(" "), QStringLiteral(", 13"),
        QStringLiteral("Wolf y"), QStringLiteral("1234567890123456789012345678901234567890"), QStringLiteral("\u0416"),
        QStringLiteral("\t"), QStringLiteral("  "), separator, separator, QStringLiteral("."), QStringLiteral("-"),
        QStringLiteral("\u0301"), QStringLiteral("\u65e5\u672c"),
        QStringLiteral("45170904956503918") + separator + QStringLiteral("x")};
    const QStringList hinted = {QStringLiteral("8, 13, 21"), QStringLiteral("a\nb"), QStringLiteral("c\r\nd"),
        QStringLiteral("e\rf"), QStringLiteral("\n"), test_support::ResultLine(terms * 3 / 4), separator};
    for (int edit = 0; edit < 400; ++edit) {
        const auto linesBefore = AllLines(layout, *document);
        const qreal heightBefore = layout.Height();
        const int blocksBefore = document->ParagraphCount();
        notices.clear();
        const int length = int(document->Length());
        const int at = test_support::Roll(random, length + 1);
        const int kind = test_support::Roll(random, 10);
        if (kind < 3) {
            InsertAt(*document, at, snippets.at(test_support::Roll(random, int(snippets.size()))));
        } else if (kind < 4) {
            // As the pane inserts, through the text document: the layout is handed the
            // inserted text, which it may trust only when the edit kept the text as given
            // inside one paragraph. Over a selection now and then, as typing over one
            // replaces it, the removal and the insertion reported as one change.
            const QString text = hinted.at(test_support::Roll(random, int(hinted.size())));
            const int to
                = test_support::Roll(random, 2) == 0 ? std::min(length, at + test_support::Roll(random, 40)) : at;
            document->Replace({.from = at, .to = to, .text = text});
        } else if (kind < 7 && length > 0) {
            const int to = std::min(length, at + 1 + test_support::Roll(random, 30));
            document->Replace({.from = std::min(at, length - 1), .to = to, .text = QString()});
        } else if (kind < 8) {
            // A paragraph break or, at a paragraph's end now and then, a line separator there.
            if (test_support::Roll(random, 2) == 0)
                InsertAt(*document, document->ParagraphAt(at).second, separator);
            else
                InsertAt(*document, at, QString(QChar::ParagraphSeparator));
        } else {
            QTextCharFormat format;
            format.setFontPointSize(8 + test_support::Roll(random, 6));
            MergeFormat(*document, at, std::min(length, at + test_support::Roll(random, 200)), format);
        }
        layout::DocumentLayout fresh(*document, width);
        const auto kept = test_support::ShapeOf(layout, *document);
        const auto expected = test_support::ShapeOf(fresh, *document);
        if (kept != expected) {
            // The first paragraph that differs, and its length.
            std::size_t b = 0;
            while (b < kept.size() && b < expected.size() && kept[b] == expected[b])
                ++b;
            const auto paragraph = b < expected.size() ? document->Paragraph(int(b))
                                                       : std::pair<layout::Position, layout::Position>(0, -1);
            const auto length = paragraph.second - paragraph.first;
            FAIL() << "after edit " << edit << " (kind " << kind << " at " << at << ") paragraph " << b << " of "
                   << length
                   << " characters\nkept:  " << (b < kept.size() ? test_support::Describe({kept[b]}) : "none\n")
                   << "fresh: " << (b < expected.size() ? test_support::Describe({expected[b]}) : "none\n");
        }
        ASSERT_EQ(layout.Height(), fresh.Height());
        for (int i = 0; i < fresh.LineCount(); ++i)
            ASSERT_EQ(layout.LineAt(i).top, fresh.LineAt(i).top) << "line " << i << " after edit " << edit;
        // Each change the document reported gave one notice; together they say what changed.
        ASSERT_FALSE(notices.empty()) << "edit " << edit;
        if (notices.size() == 1) {
            SCOPED_TRACE(edit);
            ExpectNoticeAgrees(linesBefore, AllLines(layout, *document), notices.front(), heightBefore, layout.Height(),
                int(document->Length()) - length, document->ParagraphCount() - blocksBefore);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Incremental, RandomEdits, testing::Values(425.0, 150.0, 60.0));

// The change notice of each kind of edit agrees with the lines before and after it, and an
// edit inside a long paragraph reports the few lines it replaced, not the paragraph.
TEST(ChangeNotices, SayWhichLinesWereReplaced)
{
    // Where the edited paragraph (the last report block's result line) starts and ends.
    struct Paragraph {
        int start;
        int end;
    };
    using Edit = std::function<void(layout::TextDocument&, layout::DocumentLayout&, Paragraph)>;
    struct Case {
        const char* name;
        QString paragraph;
        Edit edit;
        int mostReplaced; // removed plus added lines at most; -1: no bound
    };
    // Typed at an offset from the paragraph's start, or back from its end when negative.
    const auto type = [&](const QString& text, int offset) -> Edit {
        return [=](layout::TextDocument& document, layout::DocumentLayout&, Paragraph p) {
            InsertAt(document, offset >= 0 ? p.start + offset : p.end + 1 + offset, text);
        };
    };
    const QString shaped = QStringLiteral("Привет, 12 ").repeated(6000);
    const std::vector<Case> cases = {
        {"a keystroke in a wrapped paragraph", test_support::ResultLine(3000), type(QStringLiteral("7"), 20000), 8},
        {"a keystroke in a long shaped paragraph", shaped, type(QStringLiteral("д"), 40000), 8},
        {"a keystroke in the paragraph's last line", test_support::ResultLine(3000), type(QStringLiteral("7"), -2), 4},
        // The paragraph's direction, decided by its first strong letter, turns every line of it.
        {"a right-to-left letter before a long paragraph's first letter", QStringLiteral("12,\t").repeated(10000),
            type(QStringLiteral("\u05d0"), 20000), -1},
        {"a Return splitting a paragraph", test_support::ResultLine(3000),
            type(QString(QChar::ParagraphSeparator), 20000), -1},
        {"a deletion joining paragraphs", test_support::ResultLine(3000),
            [&](layout::TextDocument& document, layout::DocumentLayout&, Paragraph p) {
                document.Replace({.from = p.start - 10, .to = p.start + 10, .text = QString()});
            },
            -1},
        {"a larger size for a few numbers", test_support::ResultLine(3000),
            [&](layout::TextDocument& document, layout::DocumentLayout&, Paragraph p) {
                QTextCharFormat format;
                format.setFontPointSize(14);
                MergeFormat(document, p.start + 20000, p.start + 20010, format);
            },
            8},
        {"a new width", test_support::ResultLine(3000),
            [](layout::TextDocument&, layout::DocumentLayout& layout, Paragraph) { layout.SetWidth(300); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = test_support::PaneDocument();
        test_support::AppendReportBlock(*document, test_support::ResultLine(40));
        test_support::AppendReportBlock(*document, test_support::ResultLine(40));
        test_support::AppendReportBlock(*document, c.paragraph);
        const auto [resultStart, resultEnd] = document->Paragraph(document->ParagraphCount() - 4);
        ASSERT_EQ(resultEnd - resultStart, c.paragraph.size());
        layout::DocumentLayout layout(*document, 425);
        std::vector<layout::LayoutChange> notices;
        QObject::connect(&layout, &layout::DocumentLayout::Changed,
            [&](const layout::LayoutChange& change) { notices.push_back(change); });
        const auto before = AllLines(layout, *document, true);
        const qreal heightBefore = layout.Height();
        const int lengthBefore = int(document->Length());
        const int blocksBefore = document->ParagraphCount();

        c.edit(*document, layout, {int(resultStart), int(resultEnd)});

        ASSERT_EQ(notices.size(), 1U);
        const layout::LayoutChange& change = notices.front();
        ExpectNoticeAgrees(before, AllLines(layout, *document, true), change, heightBefore, layout.Height(),
            int(document->Length()) - lengthBefore, document->ParagraphCount() - blocksBefore);
        if (c.mostReplaced >= 0) {
            EXPECT_GE(change.addedLines, 1);
            EXPECT_LE(change.removedLines + change.addedLines, c.mostReplaced);
        } else {
            EXPECT_GT(change.removedLines + change.addedLines, 8);
        }
    }
}

// A keystroke inside a long line moves the lines after it by one character; only the line
// holding it (and perhaps its neighbour) breaks differently.
TEST(Incremental, TypingInALongLineShiftsTheLinesAfterIt)
{
    auto document = test_support::PaneDocument();
    test_support::AppendReportBlock(*document, test_support::ResultLine(20000));
    layout::DocumentLayout layout(*document, 425);
    const int block = 9;
    const int offset = 100000;
    const std::vector<layout::Position> before = layout.BlockLineStarts(block);
    ASSERT_GT(before.size(), 1000U);
    InsertAt(*document, document->Paragraph(block).first + offset, QStringLiteral("1"));
    const std::vector<layout::Position> after = layout.BlockLineStarts(block);
    ASSERT_EQ(after.size(), before.size());
    int differing = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const layout::Position shifted = before[i] > offset ? before[i] + 1 : before[i];
        if (after[i] != shifted)
            ++differing;
    }
    EXPECT_LE(differing, 2);
    layout::DocumentLayout fresh(*document, 425);
    EXPECT_EQ(test_support::ShapeOf(layout, *document), test_support::ShapeOf(fresh, *document));
}

// Reading the text for a query leaves the user's undo history as it was: the same typing and
// undos give the same texts with and without queries in between.
TEST(Incremental, QueriesLeaveTheUndoHistoryAlone)
{
    auto typeAndUndo = [](bool query) {
        auto document = test_support::PaneDocument();
        layout::DocumentLayout layout(*document, 200);
        QStringList texts;
        for (const QString& word : {QStringLiteral("one "), QStringLiteral("two"), QStringLiteral("\nthree")}) {
            for (const QChar c : word) {
                const layout::Position at = document->Length();
                document->Replace({.from = at,
                    .to = at,
                    .text = QString(c),
                    .format = document->CharFormatAt(at),
                    .kind = layout::MergeKind::Typing});
                if (query) {
                    layout.XForPosition(document->Length());
                    layout.ShapeLine(layout.LineAt(layout.LineCount() - 1));
                }
            }
        }
        while (document->CanUndo()) {
            document->Undo();
            texts << document->ToPlainText();
        }
        document->Redo();
        texts << document->ToPlainText();
        return texts;
    };
    EXPECT_EQ(typeAndUndo(true), typeAndUndo(false));
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
