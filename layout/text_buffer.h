#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <QTextCharFormat>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace layout {

// The pane's characters and their formats as a piece table: the text is a sequence of pieces,
// each a stretch of an immutable store (8-bit where every character fits in Latin-1, UTF-16
// where one does not) or a paragraph break. Nothing stored ever changes or moves, so an edit
// costs the pieces it touches, never the length of the text, and a removed stretch is kept by
// its pieces alone (which is what undo holds). A long text handed over whole (a Compute's
// result line) becomes one piece as it is: nothing is copied.
//
// Positions count characters (UTF-16 units), a paragraph break counting one, in 64 bits.
// There is no break after the last paragraph.
class TextBuffer {
public:
    using Position = qint64;

    // Characters handed to the buffer. Text may hold paragraph breaks: LF, CR, CR LF and
    // U+2029 each make one. Small texts are copied into the buffer's own append-only stores;
    // a large one is kept as given (its implicit sharing keeps it alive and unchanged).
    struct Source {
        QString utf16; // used when latin1 is null
        QByteArray latin1; // characters in Latin-1, no breaks
        // Of latin1, only [from, from + size) (size -1: to its end); a long text's slices are
        // kept in the one store, so that slices handed over in turn join into one piece.
        qint64 from = 0;
        qint64 size = -1;
    };

    // A run of pieces taken out of the buffer or made for it: what an edit inserts and what it
    // removes. Holds the stores it refers to; copying one copies piece records, not text.
    class Span {
    public:
        Span();
        ~Span();
        Span(const Span&);
        Span& operator=(const Span&);
        Span(Span&&) noexcept;
        Span& operator=(Span&&) noexcept;

        Position Length() const;
        bool IsEmpty() const { return Length() == 0; }
        // Number of paragraph breaks in it.
        qint64 Breaks() const;

    private:
        friend class TextBuffer;
        struct Data;
        std::unique_ptr<Data> data_;
    };

    TextBuffer();
    ~TextBuffer();
    TextBuffer(const TextBuffer&); // shares the stores; copies piece records and formats
    TextBuffer& operator=(const TextBuffer&);

    // ---- Formats: interned, numbered from 0; format 0 is the empty QTextCharFormat.
    int FormatIndex(const QTextCharFormat& format);
    const QTextCharFormat& Format(int index) const;
    int FormatCount() const;

    // ---- Reading
    Position Length() const;
    qint64 ParagraphCount() const; // breaks + 1
    qint64 ParagraphIndexAt(Position position) const; // clamped to [0, Length()]
    Position ParagraphStart(qint64 index) const;
    Position ParagraphEnd(qint64 index) const; // the position of its break, or Length()
    // The format of a paragraph's mark: paragraph 0's is FirstParagraphFormat(); any other's
    // is the format of the break before it.
    int ParagraphFormat(qint64 index) const;
    int FirstParagraphFormat() const;
    void SetFirstParagraphFormat(int format);

    // The character at position (0 <= position < Length()), a paragraph break as U+2029.
    char16_t At(Position position) const;
    // Format index of the character at position (0 <= position < Length()).
    int FormatAt(Position position) const;
    // Appends [from, to) (clamped) to out, paragraph breaks as U+2029.
    void Read(Position from, Position to, QString& out) const;

    // A stretch of stored text of one format, handed out by Visit: exactly one of latin1 and
    // utf16 is non-empty, except for a paragraph break, which has both empty and isBreak set.
    struct Stretch {
        Position start = 0;
        Position length = 0;
        int format = 0;
        bool isBreak = false;
        QLatin1StringView latin1;
        QStringView utf16;
    };
    // Visits [from, to) (clamped) in order, one stretch per piece (cut to the range);
    // return false from visit to stop. Views are valid while the buffer is not edited.
    void Visit(Position from, Position to, const std::function<bool(const Stretch&)>& visit) const;

    // ---- Editing
    // The pieces of [from, to) (clamped), sharing the stores: nothing is copied.
    Span Extract(Position from, Position to) const;
    // Pieces for text, each character in format (a break's format is format too).
    Span Make(const Source& text, int format);
    // [from, to) replaced by with; adjacent pieces that continue each other (same store, next
    // to each other in it, same format) are joined.
    void Replace(Position from, Position to, const Span& with);
    // Everything removed; formats stay interned.
    void Clear();

    // Number of pieces, for tests and benchmarks.
    qint64 PieceCount() const;

private:
    struct Data;
    std::unique_ptr<Data> data_;
};

} // namespace layout
