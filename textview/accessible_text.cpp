// The view's text as assistive technology gets it (see accessible_text.h).

#include "textview/accessible_text.h"

#include "layout/text_document.h"

#include <QAccessible>

#include <algorithm>
#include <limits>

namespace textview {

// Presents a document to assistive technology through a window of bounded length, so that offsets
// fit the int Qt's accessibility events take. Follow places the window's start around the caret;
// the conversions between document positions and window offsets, and the notifications sent to Qt,
// work from that start. Paragraph separators become newlines one for one, so offsets stay valid in
// the converted text.
QString ReadableText(QString text)
{
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

namespace {

// Zero or less means no override: Threshold then gives the largest int.
layout::Position thresholdForTests = 0;

} // namespace

void AccessibleWindow::SetThresholdForTests(layout::Position threshold)
{
    thresholdForTests = threshold;
}

layout::Position AccessibleWindow::Threshold()
{
    return thresholdForTests > 0 ? thresholdForTests : std::numeric_limits<int>::max();
}

// Returns true only if the start really changed. With a size of 100, start 0 and 1000 characters,
// a caret at 80 is past 75, so the start becomes 30.
bool AccessibleWindow::Follow(layout::Position caret, layout::Position textLength)
{
    const layout::Position size = Threshold();
    layout::Position start = start_;
    if (textLength <= size) {
        start = 0;
    } else if (caret < start + size / 4 || caret > start + size - size / 4) {
        // Re-centred on the caret: it moves again only after a quarter of the window.
        start = caret - size / 2;
    }
    // Keeps the window inside the text: a caret at 10 would give -40, which becomes 0.
    start = std::clamp<layout::Position>(start, 0, std::max<layout::Position>(0, textLength - size));
    const bool moved = start != start_;
    start_ = start;
    return moved;
}

layout::Position AccessibleWindow::Length(layout::Position textLength) const
{
    // A start beyond a text that has since shrunk gives 0, not a negative length.
    return std::clamp<layout::Position>(textLength - start_, 0, Threshold());
}

// Positions outside the window map to its nearer end.
int AccessibleWindow::Offset(layout::Position position, layout::Position textLength) const
{
    // The window holds at most Threshold() characters, at most the largest int.
    return int(std::clamp<layout::Position>(position - start_, 0, Length(textLength)));
}

layout::Position AccessibleWindow::ToPosition(int offset, layout::Position textLength) const
{
    // The outer clamp matters when the text has become shorter than start_.
    return std::clamp<layout::Position>(
        start_ + std::clamp<layout::Position>(offset, 0, Length(textLength)), 0, textLength);
}

void NotifyAccessibleWindowMoved(
    QObject* view, const layout::TextDocument& document, const AccessibleWindow& window, layout::Position oldLength)
{
    // Reported as a replacement of the whole window from offset 0, with blanks standing for the
    // old text.
    const layout::Position length = document.Length();
    const QString oldText(qsizetype(std::min<layout::Position>(oldLength, AccessibleTextLimit)), QLatin1Char(' '));
    const layout::Position from = window.Start();
    const QString newText = ReadableText(
        document.Text(from, from + std::min<layout::Position>(window.Length(length), AccessibleTextLimit)));
    QAccessibleTextUpdateEvent event(view, 0, oldText, newText);
    QAccessible::updateAccessibility(&event);
}

void NotifyAccessibleTextChange(QObject* view, const layout::TextDocument& document, const AccessibleWindow& window,
    layout::Position from, layout::Position removed, layout::Position added)
{
    // The removed text is gone already; its length in blanks, as the stock pane reports it.
    const QString oldText(qsizetype(std::min<layout::Position>(removed, AccessibleTextLimit)), QLatin1Char(' '));
    const layout::Position length = document.Length();
    const layout::Position to
        = std::clamp<layout::Position>(from + std::min<layout::Position>(added, AccessibleTextLimit), 0, length);
    const QString newText = ReadableText(document.Text(from, to));
    // A change before the window is reported at offset 0.
    const int at = window.Offset(from, length);
    if (removed == 0) {
        QAccessibleTextInsertEvent event(view, at, newText);
        QAccessible::updateAccessibility(&event);
    } else if (added == 0) {
        QAccessibleTextRemoveEvent event(view, at, oldText);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(view, at, oldText, newText);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace textview
