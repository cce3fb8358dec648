// Screen readers' view of a RichTextView: an editable multi-line text whose characters,
// words, lines, sentences and paragraphs are read from the document around the offset asked
// for, never from the whole text. The application installs it (TApplication).

#include "textview/rich_text_view_accessible.h"

#include "layout/document_layout.h"
#include "textview/accessible_text.h"
#include "textview/rich_text_view.h"
#include "textview/text_moves.h"

#include <QAccessibleWidget>
#include <QScrollBar>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <tuple>

namespace textview {

namespace {

// Around an offset, this many characters decide a sentence's boundaries, and the nearest word
// before or after one is looked for this far.
constexpr layout::Position BoundaryWindow = 1024;

using layout::Position;
using textview::ReadableText;

// Offers one view through three Qt interfaces. Callers speak in int offsets that count from the
// start of the view's accessible window, while the view and its document speak in document
// positions, so each entry point converts with At() on the way in and Offset() on the way out. The
// reading methods share one path: Boundaries() finds the unit around an offset, then Range()
// stores its offsets and fetches its text. The object keeps no state of its own and asks the view
// each time.
class RichTextViewAccessible : public QAccessibleWidget,
                               public QAccessibleTextInterface,
                               public QAccessibleEditableTextInterface {
public:
    explicit RichTextViewAccessible(RichTextView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    // The cast holds because the constructor accepts only a RichTextView.
    RichTextView* View() const { return static_cast<RichTextView*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The result travels as void*, and each base class sits at its own address within the
        // object, so the pointer must be cast to the very interface asked for. Returning plain
        // this would hand the caller the wrong subobject.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) { // capped for the same reason as the change events
            // As a stock editor's plain text: line feeds for both kinds of break, spaces for no-break spaces.
            const Position from = Window().Start();
            // Reads from the window's start, not the document's, and takes the smaller of the
            // window's length and the limit, so the cost stays bounded however long the text is.
            QString value = ReadableText(View()->Text(
                from, from + std::min<Position>(Window().Length(View()->TextLength()), textview::AccessibleTextLimit)));
            // Both replacements swap one character for one, so the value keeps its length.
            value.replace(QChar::LineSeparator, QLatin1Char('\n'));
            value.replace(QChar::Nbsp, QLatin1Char(' '));
            return value;
        }
        return QAccessibleWidget::text(t);
    }

    // Text interface.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        // The view has a single selection, so index 0 is the only one that exists; another index,
        // or no selection, yields 0 and 0.
        if (selectionIndex == 0 && View()->HasSelection()) {
            *startOffset = Offset(View()->SelectionStart());
            *endOffset = Offset(View()->SelectionEnd());
        } else {
            *startOffset = *endOffset = 0;
        }
    }
    int selectionCount() const override { return View()->HasSelection() ? 1 : 0; }
    // With just one selection to hold, adding one replaces the current one.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    // A screen reader that moves the caret or the selection brings it into view, as one's
    // keys do.
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0) {
            // Collapses the selection onto the caret, dropping the anchor; the text itself stays.
            View()->SetPosition(View()->Position());
            View()->EnsureCaretVisible();
        }
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0) {
            // The start offset becomes the anchor and the end offset the caret, so a caller that
            // passes them in reverse gets a caret at the front of the selection.
            View()->SetSelection(At(startOffset), At(endOffset));
            View()->EnsureCaretVisible();
        }
    }
    int cursorPosition() const override { return Offset(View()->Position()); }
    void setCursorPosition(int position) override
    {
        View()->SetPosition(At(position));
        View()->EnsureCaretVisible();
    }
    QString text(int startOffset, int endOffset) const override
    {
        return ReadableText(View()->Text(At(startOffset), At(endOffset)));
    }
    // Counts the window's characters rather than the document's, to match the offsets the other
    // methods take and return.
    int characterCount() const override { return int(Window().Length(View()->TextLength())); }

    QRect characterRect(int offset) const override
    {
        // The box has fractional viewport coordinates; it is widened to whole pixels so that no
        // part of the character is cut off, then moved to screen coordinates.
        const QRect box = View()->CharacterRect(At(offset)).toAlignedRect();
        return QRect(View()->viewport()->mapToGlobal(box.topLeft()), box.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = View()->viewport()->mapFromGlobal(point);
        // Needed because PositionAtPoint() gives the nearest position for a point, which would
        // turn a point outside the viewport into an offset.
        if (!View()->viewport()->rect().contains(local))
            return -1;
        return Offset(View()->PositionAtPoint(local));
    }
    void scrollToSubstring(int startIndex, int /*endIndex*/) override
    {
        const QRectF box = View()->CharacterRect(At(startIndex));
        QScrollBar* bar = View()->verticalScrollBar();
        // Scrolls only if the character is not fully in view vertically. The box is relative to
        // the viewport, so adding its top to the bar's value brings it to the top edge: with the
        // bar at 500, a viewport 300 high and a box from 340 to 360, the bar goes to 840.
        if (box.top() < 0 || box.bottom() > View()->viewport()->height())
            bar->setValue(bar->value() + int(box.top()));
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        const layout::TextDocument& document = View()->Contents();
        const Position at = At(offset);
        // The run of one format that holds the offset; at a paragraph's end (or in an empty
        // paragraph), the paragraph's own format over the whole paragraph.
        const int paragraph = document.ParagraphIndexAt(at);
        auto [start, end] = document.Paragraph(paragraph);
        QTextCharFormat format = document.ParagraphFormat(paragraph);
        bool found = false;
        document.VisitFormats(start, end, [&](Position runStart, Position runEnd, const QTextCharFormat& runFormat) {
            // Runs are half-open, so at the paragraph's end none matches and the paragraph's
            // format and range set above stay in force.
            if (!found && at >= runStart && at < runEnd) {
                found = true;
                format = runFormat;
                start = runStart;
                end = runEnd;
            }
        });
        *startOffset = Offset(start);
        *endOffset = Offset(end);
        // Properties the format leaves unset come from the document's default font.
        const QFont font = format.font().resolve(document.DefaultFont());
        return QStringLiteral("font-family:\"%1\";font-size:%2pt;font-weight:%3;font-style:%4;")
            .arg(font.family())
            .arg(font.pointSizeF())
            .arg(font.bold() ? QStringLiteral("bold") : QStringLiteral("normal"))
            .arg(font.italic() ? QStringLiteral("italic") : QStringLiteral("normal"));
    }

    QString textBeforeOffset(
        int offset, QAccessible::TextBoundaryType type, int* startOffset, int* endOffset) const override
    {
        Position start = 0;
        Position end = 0;
        Boundaries(offset, type, &start, &end);
        if (type == QAccessible::WordBoundary) {
            // Words leave blanks out: the nearest one that ends at or before this one starts.
            for (Position at = start - 1; at >= std::max<Position>(0, start - BoundaryWindow);) {
                const auto [wordStart, wordEnd] = textview::WordAt(View()->Contents(), at);
                // Skips a range that reaches past start, which is the unit already under the
                // offset, and an empty one.
                if (wordEnd <= start && wordStart < wordEnd)
                    return Range(wordStart, wordEnd, startOffset, endOffset);
                // Continues just before the range found, and at least one position back even if
                // that range begins after at, so the loop ends: from 9, a range starting at 6
                // leads to 5, and one starting at 12 leads to 8.
                at = std::min(at, wordStart) - 1;
            }
            return Empty(startOffset, endOffset);
        }
        if (start <= 0)
            return Empty(startOffset, endOffset);
        // Units adjoin, so the one holding the position just before this start is the previous
        // one.
        return textAtOffset(Offset(start - 1), type, startOffset, endOffset);
    }
    QString textAfterOffset(
        int offset, QAccessible::TextBoundaryType type, int* startOffset, int* endOffset) const override
    {
        Position start = 0;
        Position end = 0;
        Boundaries(offset, type, &start, &end);
        if (type == QAccessible::WordBoundary) {
            // The nearest word that starts at or after this one ends.
            const Position last = std::min(View()->TextLength(), end + BoundaryWindow);
            for (Position at = end; at <= last;) {
                const auto [wordStart, wordEnd] = textview::WordAt(View()->Contents(), at);
                if (wordStart >= end && wordStart < wordEnd)
                    return Range(wordStart, wordEnd, startOffset, endOffset);
                // Jumps past the range found, but by at least one position: at 10 with a range
                // ending at 10, the search goes on at 11 instead of looping.
                at = std::max(at + 1, wordEnd);
            }
            return Empty(startOffset, endOffset);
        }
        if (end >= View()->TextLength())
            return Empty(startOffset, endOffset);
        // The end is exclusive, so it is already the first position of the next unit.
        return textAtOffset(Offset(end), type, startOffset, endOffset);
    }
    QString textAtOffset(
        int offset, QAccessible::TextBoundaryType type, int* startOffset, int* endOffset) const override
    {
        Position start = 0;
        Position end = 0;
        Boundaries(offset, type, &start, &end);
        return Range(start, end, startOffset, endOffset);
    }

    // Editable text interface.
    void deleteText(int startOffset, int endOffset) override
    {
        // The selection must be set first, as the removal acts on whatever is selected.
        View()->SetSelection(At(startOffset), At(endOffset));
        View()->RemoveSelectedText();
    }
    void insertText(int offset, const QString& text) override
    {
        View()->SetPosition(At(offset));
        // Placing the caret clears any selection, so the insertion replaces nothing, and the text
        // takes the format that typing there would have.
        View()->InsertText(text, View()->CharFormatAt(At(offset)));
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        View()->SetSelection(At(startOffset), At(endOffset));
        // The offsets may come in either order; the format is that of the lower one, and it is
        // read before the old text is replaced.
        View()->InsertText(text, View()->CharFormatAt(At(std::min(startOffset, endOffset))));
    }

private:
    const AccessibleWindow& Window() const { return View()->AccessibleTextWindow(); }
    // Offsets are the window's; positions the document's.
    int Offset(Position position) const { return Window().Offset(position, View()->TextLength()); }
    Position At(int offset) const { return Window().ToPosition(offset, View()->TextLength()); }

    // Reports that there is no such unit: offsets of -1 and a null string.
    static QString Empty(int* startOffset, int* endOffset)
    {
        *startOffset = *endOffset = -1;
        return QString();
    }

    // The text of [start, end), with its offsets as the interface gives them.
    QString Range(Position start, Position end, int* startOffset, int* endOffset) const
    {
        *startOffset = Offset(start);
        *endOffset = Offset(end);
        // Reads through the offsets just stored, not start and end, so that the string and the
        // offsets describe the same range.
        return text(*startOffset, *endOffset);
    }

    // The unit of the given kind around the offset, found from the paragraph around it only.
    void Boundaries(int at, QAccessible::TextBoundaryType type, Position* start, Position* end) const
    {
        const Position length = View()->TextLength();
        const Position offset = At(at);
        const auto [blockStart, paragraphEnd] = View()->Contents().ParagraphAt(offset);
        // A paragraph at 10 to 15 has its break at 15 and blockEnd 16. The last paragraph has no
        // break to count, so its blockEnd lies one past the text's length, hence the clamping to
        // length below.
        const Position blockEnd = paragraphEnd + 1; // after the paragraph break
        switch (type) {
        case QAccessible::NoBoundary:
            *start = Window().Start();
            *end = *start + Window().Length(length);
            return;
        case QAccessible::ParagraphBoundary:
            *start = blockStart;
            *end = std::min(blockEnd, length);
            return;
        // A line runs to the start of the next, which leaves no gap between lines; the last one
        // runs to the end of the text.
        case QAccessible::LineBoundary: {
            const layout::DocumentLayout& layout = View()->Layout();
            const int index = layout.LineIndexForPosition(offset);
            const layout::DocumentLayout::Line line = layout.LineAt(index);
            *start = line.position;
            *end = index + 1 < layout.LineCount() ? layout.LineAt(index + 1).position : length;
            return;
        }
        case QAccessible::WordBoundary:
            // As a double-click selects it.
            std::tie(*start, *end) = textview::WordAt(View()->Contents(), offset);
            return;
        case QAccessible::CharBoundary:
        case QAccessible::SentenceBoundary:
            break;
        }
        // The text examined stays inside the paragraph and within BoundaryWindow characters on
        // either side, so a sentence longer than that is cut at the window's edge.
        const Position windowStart = std::max(blockStart, offset - BoundaryWindow);
        const Position windowEnd = std::min(blockEnd - 1, offset + BoundaryWindow);
        // Handled before the finder is used, which from here on can count on at least one
        // character at the offset. At the very end of the text the range is empty.
        if (offset >= blockEnd - 1) { // the paragraph break (or the end) alone
            *start = offset;
            *end = std::min(offset + 1, length);
            return;
        }
        const QString text = View()->Text(windowStart, windowEnd);
        const QTextBoundaryFinder::BoundaryType kind
            = type == QAccessible::CharBoundary ? QTextBoundaryFinder::Grapheme : QTextBoundaryFinder::Sentence;
        QTextBoundaryFinder finder(kind, text);
        finder.setPosition(qsizetype(offset - windowStart));
        qsizetype after = finder.toNextBoundary();
        // Starting one character further lets a boundary exactly at the offset count as the unit's
        // start. For offset 5000 in a long paragraph starting at 0, windowStart is 3976 and the
        // local index 1024; with sentence boundaries at 1000 and 1060, the search forward gives
        // 1060, the search back from 1025 gives 1000, and the result is 4976 to 5036.
        finder.setPosition(qsizetype(offset - windowStart + 1));
        qsizetype before = finder.toPreviousBoundary();
        // The finder returns -1 when it has no boundary in that direction; the edge of the text
        // examined then serves instead.
        if (after < 0)
            after = text.size();
        if (before < 0)
            before = 0;
        *start = windowStart + Position(before);
        *end = windowStart + Position(after);
    }
};

// Called by Qt when it needs an interface for an object. Null declines the object and leaves it to
// other factories; a returned interface belongs to Qt, which deletes it.
QAccessibleInterface* CreateAccessible(const QString& className, QObject* object)
{
    // Qt asks by the meta-object's class name, which carries the namespace.
    if (className == QLatin1String(RichTextView::staticMetaObject.className()) && object != nullptr
        && object->isWidgetType())
        return new RichTextViewAccessible(static_cast<RichTextView*>(object));
    return nullptr;
}

} // namespace

void InstallRichTextViewAccessibleFactory()
{
    // A local static is initialised once, so repeated calls register the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(CreateAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace textview
