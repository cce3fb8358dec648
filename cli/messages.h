#pragma once

#include <QString>

namespace cli {

// How tarvolin-cli shows its messages on standard error: one line, which may repeat an
// argument as given.

// A screen line: longer messages are shortened.
inline constexpr qsizetype MessageColumns = 80;

// text as one line of at most `columns` characters: control characters are written as
// escapes (\n, \t, \r, \xhh, and \uhhhh above U+007F), a byte that was not valid UTF-8 in an
// argument (see ArgumentFromBytes) as \xhh, and a longer text keeps its beginning and its end
// around an ellipsis, so that what the message says about the argument stays in view.
QString OneLine(const QString& text, qsizetype columns = MessageColumns);

// A check's message as the window's error box shows it: a "." is added when the last
// character sorts after ".".
QString WithFullStop(QString message);

// "tarvolin-cli: " and the message through OneLine on standard error.
void PrintError(const QString& message);

} // namespace cli
