#pragma once

#include <QString>
#include <QStringView>

#include <functional>

class QTextDocument;

// Implemented in text_document.cpp, the one place that knows how Qt stores the text.
namespace layout {

// The text between two document positions, paragraph breaks as U+2029, read from the
// document's fragments alone. No QTextCursor: outside an edit block a cursor asks the
// paragraph's own QTextLayout where it stands, and Qt itemizes the whole paragraph for that
// (0.4 s for 10^7 characters), and an edit block, even an empty one, tells the document's
// listeners that its contents changed. The characters come straight from the document's
// text buffer, so a read costs the range read, never a copy of a huge fragment around it.
QString ReadText(const QTextDocument& document, int from, int to);

// Hands the text between two positions inside one paragraph to visit, in order, as views
// into the document's own text buffer: nothing is copied. A view may end between the two
// halves of a surrogate pair; the views live only during the call.
void VisitText(const QTextDocument& document, int from, int to, const std::function<void(QStringView)>& visit);

// Reads ranges of a document that does not change while the reader lives, such as one pass
// of the layout over a paragraph; a range the caller says it holds comes from the caller.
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
    void ReadPiece(QString& out, int start, int end);

    const QTextDocument& document_;
    int knownPosition_ = -1;
    QStringView knownText_;
};

} // namespace layout
