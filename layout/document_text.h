#pragma once

#include "layout/text_document.h"

#include <QString>
#include <QStringView>

#include <algorithm>

namespace layout {

// Reads ranges of a document that does not change while the reader lives, such as one pass
// of the layout over a paragraph; a range the caller says it holds comes from the caller.
// Everything else comes from TextDocument::Text, which costs the range read, never a copy
// of the paragraph around it.
class TextReader {
public:
    explicit TextReader(const TextDocument& document) : document_(document) {}

    QString Read(Position from, Position to) const
    {
        if (knownPosition_ >= 0 && from >= knownPosition_ && to <= knownPosition_ + knownText_.size())
            return knownText_.mid(from - knownPosition_, to - from).toString();
        return document_.Text(from, to);
    }
    // The characters from from on as they are stored, without a copy: a stretch of the known
    // text or of one piece of the document, cut to to (TextDocument::Stored).
    TextDocument::StoredText Stored(Position from, Position to) const
    {
        const Position knownEnd = knownPosition_ + Position(knownText_.size());
        if (to <= from)
            return {};
        if (knownPosition_ >= 0 && from >= knownPosition_ && from < knownEnd)
            return {{}, knownText_.mid(from - knownPosition_, std::min(to, knownEnd) - from)};
        return document_.Stored(from, to);
    }
    // The document holds text at position (the caller vouches for it): ranges inside it are
    // read from there.
    void SetKnownText(Position position, QStringView text)
    {
        knownPosition_ = position;
        knownText_ = text;
    }

private:
    const TextDocument& document_;
    Position knownPosition_ = -1;
    QStringView knownText_;
};

} // namespace layout
