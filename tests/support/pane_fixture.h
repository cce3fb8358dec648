#pragma once

// The result pane's document as tests build it: the program's own pane font, report blocks
// with the texts and sizes a Compute writes, insertions with chosen formats, and the line
// shapes of a layout next to QTextLayout's for comparison.

#include "layout/document_layout.h"
#include "layout/text_document.h"
#include "report/report_block.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextDocument>

#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace test_support {

// The pane's default character format.
inline const QString PaneFamily = QString::fromLatin1(report::ResultPaneFontFamily);
constexpr int PanePoints = report::ResultPaneFontPoints;

// The pane's font as the program makes it (Tahoma 8, no shaping).
QFont PaneFont();

// An empty document set up as the pane sets up its own: the pane's font.
std::unique_ptr<layout::TextDocument> PaneDocument();

// A pane document whose first paragraph holds more characters than an int counts, digits and
// a blank over and over (HugeLineCharacter), made of one Latin-1 store of about 64 MiB handed
// over again and again in slices, as a Compute hands its line over (the document shares the
// store: no copy); after it a break and "tail words here".
inline constexpr qsizetype HugeLinePeriod = 9;
inline constexpr qsizetype HugeLineStoreSize = (qsizetype(64) << 20) / HugeLinePeriod * HugeLinePeriod;
inline constexpr layout::Position HugeLineLength = layout::Position(HugeLineStoreSize) * 33;
char HugeLineCharacter(layout::Position position);
QString HugeLineText(layout::Position from, layout::Position to);
std::unique_ptr<layout::TextDocument> HugeLineDocument();

// Appends text at the end in the given point size (0: the format sets no size), outside the
// undo history as report text goes in; LF starts a new paragraph.
void Append(layout::TextDocument& document, const QString& text, int points);

// Appends a report block as a Compute writes it (seeds 1 and 2, length 4, every term), with
// the given result line: the block's own lines and sizes, each break in the size of the line
// it ends.
void AppendReportBlock(layout::TextDocument& document, const QString& result);

// The point size of every character, in order; with marks, each paragraph break adds the
// size of its paragraph's mark, negated so that a mismatch shows where it is.
enum class ParagraphMarks { Left, Counted };
QList<int> CharacterSizes(const QTextDocument& document, ParagraphMarks marks);
QList<int> CharacterSizes(const layout::TextDocument& document, ParagraphMarks marks);

// The engine's result line of count terms for seeds 1 and 2: "1, 2, 3, 5, 8, ...".
QString ResultLine(int count);

// A whole number in [0, n), for tests that edit at random from a fixed seed.
int Roll(std::mt19937& random, int n);

// Width in pixels of text in the pane's font at the given size.
qreal TextWidth(const QString& text, int points);

// Line starts and heights of one paragraph.
struct BlockShape {
    std::vector<int> starts;
    std::vector<qreal> heights;
    bool operator==(const BlockShape&) const = default;
};

// As our layout breaks each paragraph.
std::vector<BlockShape> ShapeOf(const layout::DocumentLayout& layout, const layout::TextDocument& document);

// A QTextDocument with the same paragraphs, character formats, paragraph marks, default
// font and default text option, for Qt's own document layout to compare with.
std::unique_ptr<QTextDocument> QtDocumentOf(const layout::TextDocument& document);

// As QTextLayout breaks each paragraph, fed the same text, formats and width.
std::vector<BlockShape> QtShapeOf(const layout::TextDocument& document, qreal width);

std::string Describe(const std::vector<BlockShape>& shapes);

// Readable failure messages.
void PrintTo(const BlockShape& shape, std::ostream* out);

// One insertion at the end of the pane, as the report writer or the user makes it. Unset
// properties (0, empty, invalid) are left out of the character format, as the pane does.
struct Insertion {
    QString text; // CR LF, CR or LF start a new line, U+2028 is Shift+Enter
    int points = 0;
    QString family {};
    QColor colour {};
};

// How a character looks once the default font fills in what its format leaves unset.
struct CharLook {
    int points = PanePoints;
    QString family = PaneFamily;
    QString colour; // "#rrggbb", or empty for the automatic colour
    bool operator==(const CharLook&) const = default;
};

// One line of the pane: its text, the look of each UTF-16 unit, and the look of its line
// break, which gives an empty line its height.
struct Paragraph {
    QString text;
    QList<CharLook> looks;
    CharLook mark;
};

// A document built as the pane builds its own: the pane's font by default, text inserted at
// the end through a cursor with formats that set only what is asked. A QTextDocument, for
// the stock editor and the reference RTF writer to compare with.
std::unique_ptr<QTextDocument> BuildPane(const QList<Insertion>& insertions);

// The same document as the pane holds it, each insertion made through TextDocument::Replace.
std::unique_ptr<layout::TextDocument> BuildPaneContents(const QList<Insertion>& insertions);

// What a faithful reader must find for those insertions, worked out from them alone.
QList<Paragraph> ExpectedParagraphs(const QList<Insertion>& insertions);

QString Describe(const CharLook& look);

} // namespace test_support
