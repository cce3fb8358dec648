#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointF>
#include <QStringView>
#include <QTextLayout>

#include "layout/text_document.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QFont;
class QPainter;
class QPaintDevice;

namespace layout {

class FontTable;
struct KnownText;
struct ParagraphLines;

// What one edit (or a new width, or a relayout) changed in the lines. Lines outside
// [firstLine, firstLine + addedLines) are the old lines, unchanged in content and in pixels,
// except that the lines after the range moved down by heightChange and their positions
// moved by the length the edit added. SetWidth and Relayout report every line replaced.
struct LayoutChange {
    int firstBlock = 0; // first paragraph whose lines may differ
    int firstLine = 0; // index of the first line that may differ (same before and after)
    int removedLines = 0; // old lines from firstLine on that were replaced
    int addedLines = 0; // new lines from firstLine on that replaced them
    qreal top = 0; // y of line firstLine's top edge (same before and after)
    qreal heightChange = 0; // Height() after minus Height() before
    // The change of the text that caused the notice; none for SetWidth and Relayout.
    std::optional<TextChange> edit;
};

// Line breaks and line heights of a whole layout::TextDocument at one available width, kept
// up to date as the document is edited, without Qt's per-paragraph layout.
//
// The document stays the model and this class never writes to its text. It reads the text,
// the format runs, the paragraph marks' formats, the default font and the default text option
// through the TextDocument alone, and hears of edits from its Changed notice.
//
// Lines are broken as QTextLayout breaks them with QTextOption::WrapAtWordBoundaryOrAnywhere:
// after blanks (which hang past the edge), a word wider than the line at the last character
// that fits, each piece measured in its own character format's font. Lines are stacked as
// QTextEdit's document layout stacks them: a line is ascent + descent + leading (if positive)
// of the fonts on it tall, rounded up, and the next line of its paragraph starts ascent +
// descent + leading (even negative) below its top, rounded up, so that lines of a font with a
// negative leading overlap; a paragraph ends at its last line's bottom. A paragraph with no
// text, and the empty line after a line separator that ends a paragraph, are lines of the
// paragraph mark's format's font (TextDocument::ParagraphFormat).
//
// Paragraphs of plain Latin text in fonts that need no shaping (QFont::PreferNoShaping) are
// measured from per-font cached character advances; any other paragraph goes through
// QTextLayout, a slice at a time, so that it costs memory for a slice, not for the paragraph.
//
// Storage is a block-relative uint32 start offset and a uint16 metric index per line, so a
// paragraph of 10^7 characters costs about 0.1 byte per character. An edit lays out again
// only the paragraphs it touched; inside a paragraph it starts a few lines before the change
// and stops as soon as a line starts where an old line started (shifted by the length the
// edit added), keeping the old lines from there on.
//
// Text is read a range at a time (layout::TextReader over TextDocument::Text), never a
// paragraph whole. An insertion that the edit still holds (TextChange::inserted) is laid out
// from the edit's string.
//
// Paragraphs have no formats of their own: their direction is the default text option's (or,
// when that is Auto, their first strong character's) and their lines start at the leading
// edge. Coordinates: x and y are in the paint device's pixels, relative to the top left
// corner of the first line; the caller adds its own margins and scroll offset. Positions are
// TextDocument positions (each paragraph break counts one). Not handled: inline objects
// (images).
class DocumentLayout : public QObject {
    Q_OBJECT

public:
    struct Line {
        int block = 0; // paragraph (block number)
        Position position = 0; // document position of the line's first character
        int length = 0; // characters on the line, trailing blanks included, separator not
        qreal top = 0; // y of the line's top edge
        qreal height = 0; // whole pixels (the next line may start above its bottom)
        qreal ascent = 0; // baseline below the top edge
    };

    // Called now and then while the whole document is laid out, with the characters laid out
    // so far (of the document's Length()); it may throw to stop the work.
    using Progress = std::function<void(std::uint64_t done)>;

    // Lays out the whole document at width (pixels available to a line). With a device (a
    // printer), fonts are measured at its resolution, as Qt's own document layout measures
    // them for one. The document (and the device) must outlive this object. What progress
    // throws leaves the constructor, so no half-made layout remains.
    DocumentLayout(TextDocument& document, qreal width, QPaintDevice* device = nullptr, const Progress& progress = {});
    ~DocumentLayout() override;

    // A new available width: one more pass of line breaking over every paragraph.
    void SetWidth(qreal width);
    // Lays everything out again from scratch: needed after the document's default font or
    // default text option changed, which the document does not report as an edit.
    void Relayout();

    // Exact height of all lines: a view needs a scroll bar exactly while this exceeds it.
    qreal Height() const;
    int LineCount() const;
    Line LineAt(int index) const;
    // Index of the line whose band holds y; clamped to the first or last line.
    int LineIndexAtY(qreal y) const;
    // Index of the line that holds position; a position where a wrapped line ends belongs
    // to the next line, as the caret shows it there.
    int LineIndexForPosition(Position position) const;
    // Offsets, relative to the paragraph's start, of the lines of one paragraph.
    std::vector<Position> BlockLineStarts(int block) const;

    // x of the caret before position, within its line.
    qreal XForPosition(Position position) const;
    // x before position and x before the next position when that one is on the same line
    // (else x again): a character's horizontal extent, from one shaping of its line.
    std::pair<qreal, qreal> CharacterEdges(Position position) const;
    // Document position nearest to point (caret placement and mouse hit testing).
    Position PositionAt(const QPointF& point) const;

    // A QTextLayout holding just the given line, shaped with its formats and laid out as one
    // line of the available width at (0, 0). Only lines in view need this.
    std::unique_ptr<QTextLayout> ShapeLine(const Line& line) const;
    // A format over document positions [from, to), such as the selection's highlight.
    struct FormatSpan {
        Position from = 0;
        Position to = 0;
        QTextCharFormat format;
    };
    // Paints one line with its top left corner at origin, with the spans over it.
    void DrawLine(
        QPainter& painter, const Line& line, const QPointF& origin, const QList<FormatSpan>& selections = {}) const;

signals:
    // After every edit of the document (with the edit), SetWidth and Relayout: which lines were
    // replaced.
    void Changed(const layout::LayoutChange& change);

private:
    void OnTextChange(const TextChange& edit);
    void LayoutBlockFully(int block, const KnownText& known);
    // Lays out the lines from a few before changeStart on, keeping the old lines from where
    // a new line starts where an old one did. On success firstLine is the paragraph's first
    // line replaced, removedLines and addedLines how many were replaced by how many. False
    // when the paragraph must be laid out fully (nothing changed then).
    bool LayoutBlockIncrementally(int block, Position changeStart, Position removedChars, Position addedChars,
        const KnownText& known, LayoutChange& change);
    // Everything replaced, with the old line count and height.
    void EmitAllChanged(int oldLineCount, qreal oldHeight);
    // The running sums are brought up to date for the paragraphs before upTo only.
    void UpdateSums(std::size_t upTo = std::numeric_limits<std::size_t>::max()) const;
    int FindBlockOfLine(int index) const;

    TextDocument* document_;
    QPaintDevice* device_;
    qreal width_;
    std::unique_ptr<FontTable> fonts_;
    std::vector<ParagraphLines> blocks_;
    // Running sums over paragraphs: entry b is the sum over paragraphs before b, valid for
    // every b up to dirtyFrom_.
    mutable std::vector<std::int64_t> blockTop64_;
    mutable std::vector<int> blockFirstLine_;
    mutable std::size_t dirtyFrom_ = 0;
    // The change being laid out, while it is.
    const TextChange* edit_ = nullptr;
    // The constructor's progress report while it lays out (null otherwise), and the lines
    // made since its last call.
    const Progress* progress_ = nullptr;
    int linesSinceProgress_ = 0;
};

} // namespace layout

Q_DECLARE_METATYPE(layout::LayoutChange)
