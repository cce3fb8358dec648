// The view's text as assistive technology gets it (see accessible_text.h).

#include "textview/accessible_text.h"

#include "layout/text_document.h"

#include <QAccessible>

#include <algorithm>
#include <limits>

namespace textview {

QString ReadableText(QString text)
{
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

int AccessibleOffset(layout::Position position)
{
    return int(
        std::clamp<layout::Position>(position, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void NotifyAccessibleTextChange(QObject* view, const layout::TextDocument& document, layout::Position from,
    layout::Position removed, layout::Position added)
{
    // The removed text is gone already; its length in blanks, as the stock pane reports it.
    const QString oldText(qsizetype(std::min<layout::Position>(removed, AccessibleTextLimit)), QLatin1Char(' '));
    const layout::Position length = document.Length();
    const layout::Position to
        = std::clamp<layout::Position>(from + std::min<layout::Position>(added, AccessibleTextLimit), 0, length);
    const QString newText = ReadableText(document.Text(from, to));
    const int at = AccessibleOffset(from);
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
