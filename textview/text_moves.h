#pragma once

#include <QtGlobal>

#include <utility>

class QTextDocument;

namespace layout {
class DocumentLayout;
}

namespace textview {

// Where the caret goes for each kind of move, and the word at a position: free functions over
// a document and its layout, with no widget, so that the view's keys and mouse and the screen
// readers' words go by one rule. Positions are document positions (each paragraph break counts
// one). Each reads a small window of the text around the position, never the whole paragraph:
// a paragraph may hold millions of characters.

// One character on or back, by grapheme clusters within a paragraph; a paragraph break is one.
int NextCursorPosition(const QTextDocument& document, int position);
int PreviousCursorPosition(const QTextDocument& document, int position);

// As the stock cursor moves by words: over a word (or a run of punctuation), then blanks; back
// over blanks, then a word. At a paragraph's end or start, over the break.
int NextWordPosition(const QTextDocument& document, int position);
int PreviousWordPosition(const QTextDocument& document, int position);

// The word a double-click at position selects, [first, second): as QTextEdit finds it, the run
// of word characters or of punctuation at or before position. Word keys, word deletions and
// screen readers' words go by the same rule.
std::pair<int, int> WordAt(const QTextDocument& document, int position);

// The start of the line that holds position, and its end: before the blank a wrapped line
// broke at (the next line starts after it).
int LineStartPosition(const layout::DocumentLayout& layout, int position);
int LineEndPosition(const QTextDocument& document, const layout::DocumentLayout& layout, int position);

// The position nearest to x on line index, as QTextLine::xToCursor finds it: past a wrapped
// line's text the caret stays on that line, before its last character.
int PositionOnLine(const QTextDocument& document, const layout::DocumentLayout& layout, int index, qreal x);

} // namespace textview
