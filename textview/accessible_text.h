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

// Tells assistive technology about a change of view's text (positions as in document, which
// already holds the new text).
void NotifyAccessibleTextChange(QObject* view, const layout::TextDocument& document, layout::Position from,
    layout::Position removed, layout::Position added);

// A document position as Qt's accessibility interfaces take it, an int: positions past the
// largest int read as the largest.
int AccessibleOffset(layout::Position position);

} // namespace textview
