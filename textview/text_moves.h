#pragma once

#include "layout/text_document.h"

#include <QtGlobal>

#include <utility>

namespace layout {
class DocumentLayout;
} // namespace layout

namespace textview {

// Where the caret goes for each kind of move, and the word at a position: free functions over
// a text document and its layout, with no widget, so that the view's keys and mouse and the screen
// readers' words go by one rule. Positions are document positions (each paragraph break counts
// one). Each reads a small window of the text around the position, never the whole paragraph:
// a paragraph may hold millions of characters.

// One character on or back, by grapheme clusters within a paragraph; a paragraph break is one.
layout::Position NextCursorPosition(const layout::TextDocument& document, layout::Position position);
layout::Position PreviousCursorPosition(const layout::TextDocument& document, layout::Position position);

// As the stock cursor moves by words: over a word (or a run of punctuation), then blanks; back
// over blanks, then a word. At a paragraph's end or start, over the break.
layout::Position NextWordPosition(const layout::TextDocument& document, layout::Position position);
layout::Position PreviousWordPosition(const layout::TextDocument& document, layout::Position position);

// The word a double-click at position selects, [first, second): as QTextEdit finds it, the run
// of word characters or of punctuation at or before position. Word keys, word deletions and
// screen readers' words go by the same rule.
std::pair<layout::Position, layout::Position> WordAt(const layout::TextDocument& document, layout::Position position);

// The start of the line that holds position, and its end: before the blank a wrapped line
// broke at (the next line starts after it).
layout::Position LineStartPosition(const layout::DocumentLayout& layout, layout::Position position);
layout::Position LineEndPosition(
    const layout::TextDocument& document, const layout::DocumentLayout& layout, layout::Position position);

// The position nearest to x on line index, as QTextLine::xToCursor finds it: past a wrapped
// line's text the caret stays on that line, before its last character.
layout::Position PositionOnLine(
    const layout::TextDocument& document, const layout::DocumentLayout& layout, int index, qreal x);

} // namespace textview
