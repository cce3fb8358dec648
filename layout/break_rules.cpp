// Where a line may break inside a word: the question the pair table leaves open, put to
// QTextBoundaryFinder with the text around the pair that its rules look at.

#include "layout/break_rules.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace layout {

bool FinderBreaksBefore(int offset, int length, const std::function<char16_t(int)>& charAt)
{
    // The whole word, the blanks before and after it and a few characters beyond.
    int from = std::max(0, offset - ContextBefore);
    while (from > 0 && offset - from < LongestContext && charAt(from) != u' ')
        --from;
    while (from > 0 && offset - from < LongestContext && charAt(from - 1) == u' ')
        --from;
    from = std::max(0, from - ContextBeyond);
    int to = std::min(length, offset + ContextAfter);
    while (to < length && to - offset < LongestContext && charAt(to - 1) == u' ')
        ++to;
    to = std::min(length, to + ContextBeyond);
    QString context;
    context.reserve(to - from);
    for (int i = from; i < to; ++i)
        context.append(QChar(charAt(i)));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, context);
    finder.setPosition(offset - from);
    return finder.isAtBoundary();
}

} // namespace layout
