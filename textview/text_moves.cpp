// Caret moves and words over a document and its layout (see text_moves.h).

#include "textview/text_moves.h"

#include "layout/document_layout.h"
#include "layout/text_document.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <memory>

namespace textview {

namespace {

using layout::Position;
using layout::TextDocument;

// Around a position, this many characters decide a character's boundary.
constexpr int BoundaryWindow = 64;

// Reads a document's characters through a small window that follows the reader.
class CharReader {
public:
    explicit CharReader(const TextDocument& document) : document_(document), end_(document.Length() + 1) {}

    QChar At(Position position)
    {
        if (position < start_ || position >= start_ + Position(text_.size())) {
            start_ = std::max<Position>(0, position - 256);
            text_ = document_.Text(start_, std::min(end_, position + 1024));
        }
        return text_.at(qsizetype(position - start_));
    }

private:
    const TextDocument& document_;
    Position end_;
    Position start_ = 0;
    QString text_;
};

enum class CharClass { Space, Separator, Word };

// Words as QTextEdit finds them: blanks (QChar::isSpace) between words, runs of ASCII
// punctuation other than '_' as words of their own, and every other character (letters,
// digits, marks, symbols such as the euro sign, emoji, zero-width spaces) part of a word.
CharClass ClassOf(QChar c)
{
    if (c.isSpace())
        return CharClass::Space;
    const char16_t u = c.unicode();
    const bool punctuation = (u >= u'!' && u <= u'/') || (u >= u':' && u <= u'@') || (u >= u'[' && u <= u'^')
                          || u == u'`' || (u >= u'{' && u <= u'~');
    return punctuation ? CharClass::Separator : CharClass::Word;
}

Position TextLength(const TextDocument& document)
{
    return document.Length();
}

} // namespace

Position NextCursorPosition(const TextDocument& document, Position position)
{
    const Position end = document.ParagraphAt(position).second;
    if (position >= end)
        return std::min(position + 1, TextLength(document));
    const Position windowEnd = std::min(end, position + BoundaryWindow);
    const QString text = document.Text(position, windowEnd);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(0);
    const qsizetype next = finder.toNextBoundary();
    return next > 0 ? position + Position(next) : windowEnd;
}

Position PreviousCursorPosition(const TextDocument& document, Position position)
{
    const Position start = document.ParagraphAt(position).first;
    if (position <= start)
        return std::max<Position>(position - 1, 0);
    const Position windowStart = std::max(start, position - BoundaryWindow);
    const QString text = document.Text(windowStart, position);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(text.size());
    const qsizetype previous = finder.toPreviousBoundary();
    return previous >= 0 ? windowStart + Position(previous) : windowStart;
}

Position NextWordPosition(const TextDocument& document, Position position)
{
    const Position end = document.ParagraphAt(position).second;
    if (position >= end)
        return std::min(position + 1, TextLength(document));
    CharReader reader(document);
    const CharClass start = ClassOf(reader.At(position));
    if (start != CharClass::Space) {
        while (position < end && ClassOf(reader.At(position)) == start)
            ++position;
    }
    while (position < end && ClassOf(reader.At(position)) == CharClass::Space)
        ++position;
    return position;
}

Position PreviousWordPosition(const TextDocument& document, Position position)
{
    const Position start = document.ParagraphAt(position).first;
    if (position <= start)
        return std::max<Position>(position - 1, 0);
    CharReader reader(document);
    while (position > start && ClassOf(reader.At(position - 1)) == CharClass::Space)
        --position;
    if (position > start) {
        const CharClass kind = ClassOf(reader.At(position - 1));
        while (position > start && ClassOf(reader.At(position - 1)) == kind)
            --position;
    }
    return position;
}

std::pair<Position, Position> WordAt(const TextDocument& document, Position position)
{
    position = std::clamp<Position>(position, 0, TextLength(document));
    const auto [blockStart, blockEnd] = document.ParagraphAt(position);
    CharReader reader(document);
    // Back from after the character at position; at the paragraph's end, from position if a
    // word ends there; at its start, nowhere.
    Position start = position;
    if (position > blockStart && position < blockEnd)
        start = PreviousWordPosition(document, position + 1);
    else if (position > blockStart && ClassOf(reader.At(position - 1)) == CharClass::Word)
        start = PreviousWordPosition(document, position);
    // Then over the run that starts there; a blank is no word.
    Position end = start;
    if (start < blockEnd) {
        const CharClass kind = ClassOf(reader.At(start));
        while (kind != CharClass::Space && end < blockEnd && ClassOf(reader.At(end)) == kind)
            ++end;
    }
    return {start, end};
}

Position LineStartPosition(const layout::DocumentLayout& layout, Position position)
{
    return layout.LineAt(layout.LineIndexForPosition(position)).position;
}

Position LineEndPosition(const TextDocument& document, const layout::DocumentLayout& layout, Position position)
{
    const int index = layout.LineIndexForPosition(position);
    const layout::DocumentLayout::Line line = layout.LineAt(index);
    const Position end = line.position + line.length;
    // A wrapped line ends before the blank it broke at; the next line starts after it.
    if (index + 1 < layout.LineCount() && layout.LineAt(index + 1).block == line.block && line.length > 0
        && document.CharacterAt(end - 1).isSpace())
        return end - 1;
    return end;
}

Position PositionOnLine(const TextDocument& document, const layout::DocumentLayout& layout, int index, qreal x)
{
    const layout::DocumentLayout::Line line = layout.LineAt(index);
    const Position position = layout.PositionAt(QPointF(x, line.top));
    const Position end = LineEndPosition(document, layout, line.position);
    // A line separator always keeps the caret before it.
    if (position > end && document.CharacterAt(end) == QChar::LineSeparator)
        return end;
    // At or past the end of a wrapped line's text (its trailing blanks left out; x 0 is the
    // line's start even where the text has no width, a lone combining mark), the caret
    // stays on that line, before its last character whatever that is (a blank, a hyphen, an
    // ideograph), as QTextLine::xToCursor puts it; over the right half of a last character
    // that is not a blank it goes to the next line's start.
    const Position lineEnd = line.position + line.length;
    if (index + 1 < layout.LineCount() && layout.LineAt(index + 1).block == line.block && line.length > 0) {
        Position textEnd = lineEnd;
        while (textEnd > line.position && document.CharacterAt(textEnd - 1) == QLatin1Char(' '))
            --textEnd;
        const std::unique_ptr<QTextLayout> shaped = layout.ShapeLine(line);
        if (shaped->lineCount() > 0) {
            const QTextLine text = shaped->lineAt(0);
            // A last glyph's overhang counts as text, as it does for QTextLine.
            // Within one line, which a QTextLayout holds: an int.
            qreal textWidth = text.cursorToX(int(textEnd - line.position));
            if (textEnd == lineEnd)
                textWidth = std::max(textWidth, text.naturalTextWidth());
            if (x > 0 && x >= textWidth)
                return PreviousCursorPosition(document, lineEnd);
        }
        return position;
    }
    // At or past the right edge of a paragraph's last character, its end.
    // (A character without width, such as a lone combining mark, keeps what xToCursor found.)
    if (position < end && end == document.ParagraphAt(line.position).second && end > line.position) {
        const auto [left, right] = layout.CharacterEdges(end - 1);
        if (right > left && x >= right)
            return end;
    }
    return position;
}

} // namespace textview
