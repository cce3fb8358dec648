#pragma once

#include "layout/text_document.h"

#include <QString>

class QObject;

namespace textview {

// What the view tells assistive technology about its text, shared by the view (change events)
// and its accessibility interface (rich_text_view_accessible.cpp), so that neither includes the
// other's file for it.

// Change events and the text's value carry at most this many characters: a Compute inserts
// millions at once, and the accessibility bus would copy every one of them to every listening
// client. A longer change is reported with its first characters only; clients read the rest
// through the text interface, which answers any range at the cost of that range.
constexpr int AccessibleTextLimit = 4096;

// Text as screen readers get it from a stock editor: a paragraph break as a line feed (a line
// separator stays U+2028), one character for one, so that offsets stay the document's.
QString ReadableText(QString text);

// Qt's accessibility interfaces (and AT-SPI behind them) count offsets in int. A text longer
// than the threshold is shown to screen readers as a window of that many characters around the
// caret: offsets count from the window's start, and the window moves with the caret. Shorter
// texts are shown whole, the window starting at 0.
class AccessibleWindow {
public:
    // A test sets a small threshold to see the window at work on a small text; 0 restores the
    // largest int.
    static void SetThresholdForTests(layout::Position threshold);
    static layout::Position Threshold();

    // Moves the window, when the text is windowed, so that the caret stands well inside it
    // (or at the text's ends); true when the start changed.
    bool Follow(layout::Position caret, layout::Position textLength);
    layout::Position Start() const { return start_; }
    // Characters in the window of a text of textLength characters.
    layout::Position Length(layout::Position textLength) const;
    // A document position as an offset in the window, clamped into it.
    int Offset(layout::Position position, layout::Position textLength) const;
    // An offset in the window as a document position, clamped into the text.
    layout::Position ToPosition(int offset, layout::Position textLength) const;

private:
    layout::Position start_ = 0;
};

// Tells assistive technology about a change of view's text (positions as in document, which
// already holds the new text; offsets sent relative to window).
void NotifyAccessibleTextChange(QObject* view, const layout::TextDocument& document, const AccessibleWindow& window,
    layout::Position from, layout::Position removed, layout::Position added);

// Tells assistive technology that the window's whole text changed (it moved), as a
// replacement of oldLength characters by the window's text, capped as a change's.
void NotifyAccessibleWindowMoved(
    QObject* view, const layout::TextDocument& document, const AccessibleWindow& window, layout::Position oldLength);

} // namespace textview
