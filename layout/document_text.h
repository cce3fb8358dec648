#pragma once

#include <QString>
#include <QStringView>

class QTextDocument;
class QTextFragment;

namespace layout {

// The text between two document positions, paragraph breaks as U+2029, read from the
// document's fragments alone. No QTextCursor: outside an edit block a cursor asks the
// paragraph's own QTextLayout where it stands, and Qt itemizes the whole paragraph for that
// (0.4 s for 10^7 characters), and an edit block, even an empty one, tells the document's
// listeners that its contents changed. A short range of a huge fragment is read character by
// character, so that it never copies the whole fragment; a long one as TextReader reads it.
QString ReadText(const QTextDocument& document, int from, int to);

// Reads ranges of a document that does not change while the reader lives, such as one pass
// of the layout over a paragraph. Reading a huge fragment a character at a time costs a
// search of the document's fragment tree per character (about 30 times a copy): once a
// reader has read that many characters of one fragment, it copies the fragment whole and
// slices it from then on, as it does for a range that is a good part of its fragment. A
// keystroke reads a few lines and never copies.
class TextReader {
public:
    explicit TextReader(const QTextDocument& document) : document_(document) {}

    QString Read(int from, int to);
    // The document holds text at position (the caller vouches for it): ranges inside it are
    // read from there.
    void SetKnownText(int position, QStringView text)
    {
        knownPosition_ = position;
        knownText_ = text;
    }

private:
    void ReadPiece(QString& out, const QTextFragment& fragment, int start, int end);

    const QTextDocument& document_;
    int fragmentPosition_ = -1; // the fragment read from last, and what was read of it
    int fragmentLength_ = 0;
    qsizetype charactersRead_ = 0;
    QString fragmentText_; // the whole fragment, once copied
    int knownPosition_ = -1;
    QStringView knownText_;
};

} // namespace layout
