#include "layout/document_text.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace layout {

namespace {
// A range that is at least this part of its fragment is sliced from a copy of the fragment.
constexpr int FragmentCopyRatio = 4;
// Characters of one fragment read one at a time before a reader copies the fragment whole.
constexpr qsizetype CopyFragmentAfter = 1 << 16;
} // namespace

QString ReadText(const QTextDocument& document, int from, int to)
{
    return TextReader(document).Read(from, to);
}

QString TextReader::Read(int from, int to)
{
    if (knownPosition_ >= 0 && from >= knownPosition_ && to <= knownPosition_ + knownText_.size())
        return knownText_.mid(from - knownPosition_, to - from).toString();
    QString out;
    if (to <= from)
        return out;
    out.reserve(to - from);
    for (QTextBlock block = document_.findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() >= to)
                break;
            const int start = std::max(fragment.position(), from);
            const int end = std::min(fragment.position() + fragment.length(), to);
            if (start < end)
                ReadPiece(out, fragment, start, end);
        }
        const int separator = block.position() + block.length() - 1;
        if (separator >= from && separator < to)
            out += QChar::ParagraphSeparator;
    }
    return out;
}

void TextReader::ReadPiece(QString& out, const QTextFragment& fragment, int start, int end)
{
    if (fragment.position() != fragmentPosition_ || fragment.length() != fragmentLength_) {
        fragmentPosition_ = fragment.position();
        fragmentLength_ = fragment.length();
        charactersRead_ = 0;
        fragmentText_.clear();
    }
    if (fragmentText_.isEmpty()
        && ((end - start) * FragmentCopyRatio >= fragment.length()
            || charactersRead_ + (end - start) > CopyFragmentAfter))
        fragmentText_ = fragment.text();
    if (!fragmentText_.isEmpty()) {
        out += QStringView(fragmentText_).mid(start - fragment.position(), end - start);
        return;
    }
    charactersRead_ += end - start;
    for (int p = start; p < end; ++p)
        out += document_.characterAt(p);
}

} // namespace layout
