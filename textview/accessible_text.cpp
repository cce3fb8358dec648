// The view's text as assistive technology gets it (see accessible_text.h).

#include "textview/accessible_text.h"

#include "layout/text_document.h"

#include <QAccessible>

#include <algorithm>

namespace textview {

QString ReadableText(QString text)
{
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

void NotifyAccessibleTextChange(QObject* view, const layout::TextDocument& document, int from, int removed, int added)
{
    // The removed text is gone already; its length in blanks, as the stock pane reports it.
    const QString oldText(std::min(removed, AccessibleTextLimit), QLatin1Char(' '));
    const int length = int(document.Length());
    const int to = std::clamp(from + std::min(added, AccessibleTextLimit), 0, length);
    const QString newText = ReadableText(document.Text(from, to));
    if (removed == 0) {
        QAccessibleTextInsertEvent event(view, from, newText);
        QAccessible::updateAccessibility(&event);
    } else if (added == 0) {
        QAccessibleTextRemoveEvent event(view, from, oldText);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(view, from, oldText, newText);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace textview
