// Where a line may break inside a word: the question the pair table leaves open, put to
// QTextBoundaryFinder with the text around the pair that its rules look at.

#include "layout/break_rules.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace layout {

bool FinderBreaksBefore(qint64 offset, qint64 length, const std::function<char16_t(qint64)>& charAt)
{
    // The whole word, the blanks before and after it and a few characters beyond.
    qint64 from = std::max<qint64>(0, offset - ContextBefore);
    while (from > 0 && offset - from < LongestContext && charAt(from) != u' ')
        --from;
    while (from > 0 && offset - from < LongestContext && charAt(from - 1) == u' ')
        --from;
    from = std::max<qint64>(0, from - ContextBeyond);
    qint64 to = std::min<qint64>(length, offset + ContextAfter);
    while (to < length && to - offset < LongestContext && charAt(to - 1) == u' ')
        ++to;
    to = std::min<qint64>(length, to + ContextBeyond);
    QString context;
    context.reserve(to - from);
    for (qint64 i = from; i < to; ++i)
        context.append(QChar(charAt(i)));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, context);
    // The context is at most a few thousand characters.
    finder.setPosition(int(offset - from));
    return finder.isAtBoundary();
}

} // namespace layout
