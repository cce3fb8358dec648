// Reading the document's text in place: straight from its text buffer through Qt's private
// document class (see document_text.h for why never through a QTextCursor).

#include "layout/document_text.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QtGui/private/qtextdocument_p.h>

#include <algorithm>

namespace layout {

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
                ReadPiece(out, start, end);
        }
        const int separator = block.position() + block.length() - 1;
        if (separator >= from && separator < to)
            out += QChar::ParagraphSeparator;
    }
    return out;
}

void VisitText(const QTextDocument& document, int from, int to, const std::function<void(QStringView)>& visit)
{
    const QTextDocumentPrivate* d = QTextDocumentPrivate::get(&document);
    const QString buffer = d->buffer();
    for (int p = from; p < to;) {
        const QTextDocumentPrivate::FragmentIterator piece = d->find(p);
        const int offset = p - piece.position();
        const int take = std::min(to - p, piece.size() - offset);
        visit(QStringView(buffer).mid(piece.value()->stringPosition + offset, take));
        p += take;
    }
}

void TextReader::ReadPiece(QString& out, int start, int end)
{
    // Straight out of the document's text buffer (shared, not copied): a read costs the
    // range it reads, whatever the size of the fragment around it. A fragment as the public
    // API gives it may join pieces of the buffer that lie apart: VisitText walks them.
    VisitText(document_, start, end, [&out](QStringView piece) { out += piece; });
}

} // namespace layout
