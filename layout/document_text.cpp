#include "layout/document_text.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace layout {

namespace {
// Ranges shorter than this part of their fragment are read character by character.
constexpr int FragmentCopyRatio = 4;
} // namespace

QString ReadText(const QTextDocument& document, int from, int to)
{
    QString out;
    if (to <= from)
        return out;
    out.reserve(to - from);
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = std::max(fragment.position(), from);
            const int end = std::min(fragment.position() + fragment.length(), to);
            if (fragment.position() >= to)
                break;
            if (start >= end)
                continue;
            if ((end - start) * FragmentCopyRatio >= fragment.length()) {
                out += QStringView(fragment.text()).mid(start - fragment.position(), end - start);
            } else {
                for (int p = start; p < end; ++p)
                    out += document.characterAt(p);
            }
        }
        const int separator = block.position() + block.length() - 1;
        if (separator >= from && separator < to)
            out += QChar::ParagraphSeparator;
    }
    return out;
}

} // namespace layout
