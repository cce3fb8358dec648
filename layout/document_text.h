#pragma once

#include <QString>

class QTextDocument;

namespace layout {

// The text between two document positions, paragraph breaks as U+2029, read from the
// document's fragments alone. No QTextCursor: outside an edit block a cursor asks the
// paragraph's own QTextLayout where it stands, and Qt itemizes the whole paragraph for that
// (0.4 s for 10^7 characters), and an edit block, even an empty one, tells the document's
// listeners that its contents changed. A short range of a huge fragment is read character by
// character, so that it never copies the whole fragment.
QString ReadText(const QTextDocument& document, int from, int to);

} // namespace layout
