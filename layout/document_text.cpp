#include "layout/document_text.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace layout {

namespace {
// Ranges shorter than this part of their fragment are read character by character.
constexpr int FragmentCopyRatio = 4;
// Characters of one fragment read one at a time before a reader copies the fragment whole.
constexpr qsizetype CopyFragmentAfter = 1 << 16;

// Calls read(fragment, start, end) for every piece of [from, to) and adds the paragraph
// separators between blocks.
template <typename ReadPiece>
QString ReadPieces(const QTextDocument& document, int from, int to, ReadPiece read)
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
            read(out, fragment, start, end);
        }
        const int separator = block.position() + block.length() - 1;
        if (separator >= from && separator < to)
            out += QChar::ParagraphSeparator;
    }
    return out;
}

void ReadCharacters(const QTextDocument& document, QString& out, int start, int end)
{
    for (int p = start; p < end; ++p)
        out += document.characterAt(p);
}

} // namespace

QString ReadText(const QTextDocument& document, int from, int to)
{
    return ReadPieces(document, from, to, [&](QString& out, const QTextFragment& fragment, int start, int end) {
        if ((end - start) * FragmentCopyRatio >= fragment.length())
            out += QStringView(fragment.text()).mid(start - fragment.position(), end - start);
        else
            ReadCharacters(document, out, start, end);
    });
}

QString TextReader::Read(int from, int to)
{
    if (knownPosition_ >= 0 && from >= knownPosition_ && to <= knownPosition_ + knownText_.size())
        return knownText_.mid(from - knownPosition_, to - from).toString();
    return ReadPieces(document_, from, to, [&](QString& out, const QTextFragment& fragment, int start, int end) {
        if ((end - start) * FragmentCopyRatio >= fragment.length()) {
            out += QStringView(fragment.text()).mid(start - fragment.position(), end - start);
            return;
        }
        if (fragment.position() != fragmentPosition_ || fragment.length() != fragmentLength_) {
            fragmentPosition_ = fragment.position();
            fragmentLength_ = fragment.length();
            charactersRead_ = 0;
            fragmentText_.clear();
        }
        if (fragmentText_.isEmpty() && charactersRead_ + (end - start) > CopyFragmentAfter)
            fragmentText_ = fragment.text();
        if (!fragmentText_.isEmpty()) {
            out += QStringView(fragmentText_).mid(start - fragment.position(), end - start);
            return;
        }
        charactersRead_ += end - start;
        ReadCharacters(document_, out, start, end);
    });
}

} // namespace layout
