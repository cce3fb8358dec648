#pragma once

#include <QByteArray>
#include <QFont>
#include <QLatin1StringView>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QTextCharFormat>
#include <QTextOption>
#include <QtGlobal>

#include "layout/text_buffer.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTextDocumentFragment;

namespace layout {

// A position in the text: characters before it, a paragraph break counting one.
using Position = qint64;

// One change of the text, as the document reports it: at from, removed characters were
// replaced by added ones (equal counts may be a change of formats only).
struct TextChange {
    Position from = 0;
    Position removed = 0;
    Position added = 0;
    // The new characters, when the edit that made the change still holds them: an insertion of
    // plain text inside one paragraph, stored as given. Valid only while the notice runs; a
    // layout breaks a Compute's result line from it instead of copying it back out.
    QStringView inserted {};
    // The change is an undo or a redo (the caret then goes to its end).
    bool fromHistory = false;
};

// Text in Latin-1 without paragraph breaks, such as a Compute's result line: only
// [from, from + size) of bytes (size -1: to its end). Kept as it is, one byte a character
// (implicitly shared, never copied), so that a long text inserted a slice at a time is one
// piece of the document.
struct Latin1Text {
    QByteArray bytes {};
    qsizetype from = 0;
    qsizetype size = -1;

    qsizetype Size() const
    {
        const qsizetype start = std::clamp<qsizetype>(from, 0, bytes.size());
        return size < 0 ? bytes.size() - start : std::min(size, bytes.size() - start);
    }
};

// How an edit's undo step may join the one before, as the document merges the commands of a
// stock editor: Typing is text typed at the caret without a selection, which joins an
// insertion that ends where it starts; Insertion (typing over a selection, a formatted paste,
// an input-method commit) starts a step of its own that typing may join; Paste is plain text
// from the clipboard, stored as the stock editor stores a pasted fragment (paragraph by
// paragraph, the last one's text last), so that typing may join it even when it breaks
// paragraphs; Backspace and Delete remove the character at the caret and join a removal
// beside it; Other neither joins nor is joined.
enum class MergeKind { Other, Typing, Insertion, Paste, Backspace, Delete };

// The text of the result pane (and of what the printer prints): positions, ranges of text,
// paragraphs, formats, edits with their undo merging, undo and redo, and a notice of every
// change. The characters and formats live in a piece table (TextBuffer); the undo history
// keeps the pieces an edit removed and inserted, never copies of text. A QTextDocument is met
// only at the edges: rich text from outside is parsed and reduced to what the layout can show
// (PlainParagraphs, Replace with a fragment), and Copy hands out a fragment for the clipboard.
//
// Which edits join one undo step follows the stock editor's document: it stores every
// insertion at the end of one buffer and joins an edit to the step before only where that
// store stays continuous, which is modelled here from the edits (UndoTail, seams).
class TextDocument : public QObject {
    Q_OBJECT

public:
    // An empty document.
    explicit TextDocument(QObject* parent = nullptr);
    ~TextDocument() override;
    TextDocument(const TextDocument&) = delete;
    TextDocument& operator=(const TextDocument&) = delete;

    // A copy of the text with its formats, default font and text option, and no undo
    // history (a printer's own copy of the pane).
    std::unique_ptr<TextDocument> Clone() const;

    // Number of characters of the text, without the final paragraph's end.
    Position Length() const;
    // The text between two positions (clamped), a paragraph break as U+2029; costs the range's
    // length, not the paragraph's.
    QString Text(Position from, Position to) const;
    // The whole text, paragraph breaks as LF.
    QString ToPlainText() const;
    // The text between two positions inside one paragraph, handed to visit in order, as views
    // valid during the call only (nothing of the text is copied in proportion to the range; a
    // view may end inside a surrogate pair).
    void VisitText(Position from, Position to, const std::function<void(QStringView)>& visit) const;
    QChar CharacterAt(Position position) const;
    // The characters from a position on as the document stores them, without a copy: the
    // stretch of one stored piece that holds from, cut to to, in 8 bits or UTF-16 (the other
    // view empty; both at a paragraph break or outside the text). Valid until the next edit.
    struct StoredText {
        QLatin1StringView latin1;
        QStringView utf16;
        qsizetype Size() const { return latin1.isEmpty() ? utf16.size() : latin1.size(); }
    };
    StoredText Stored(Position from, Position to) const;

    // Paragraphs, numbered from 0: how many, which one holds a position, and a paragraph's
    // first position and the position of its end (its break; Length() for the last one).
    int ParagraphCount() const;
    int ParagraphIndexAt(Position position) const;
    std::pair<Position, Position> Paragraph(int index) const;
    // The paragraph that holds position: its first position and the position of its end.
    std::pair<Position, Position> ParagraphAt(Position position) const;
    // The character format of a paragraph's mark: what an empty paragraph shows and what text
    // typed into it receives.
    QTextCharFormat ParagraphFormat(int index) const;
    // The runs of one character format over [from, to) inside one paragraph, in order, each
    // with its own range (an empty paragraph has none).
    void VisitFormats(Position from, Position to,
        const std::function<void(Position start, Position end, const QTextCharFormat& format)>& visit) const;
    // The character format that text typed at position receives: the character's before, the
    // first one's at a paragraph's start, an empty paragraph's own.
    QTextCharFormat CharFormatAt(Position position) const;

    // What a format leaves unset comes from the default font; the default text option gives
    // the paragraphs' direction (paragraphs have no formats of their own).
    QFont DefaultFont() const;
    // The font text in format shows in: what the format leaves unset comes from the default
    // font (the format keeps saying which properties are its own).
    QFont Font(const QTextCharFormat& format) const;
    void SetDefaultFont(const QFont& font);
    QTextOption DefaultTextOption() const;
    void SetDefaultTextOption(const QTextOption& option);
    // The margin a view keeps around the text, as the stock editor's document has it.
    qreal DocumentMargin() const;

    // The range with its character formats, as a fragment (for the clipboard).
    QTextDocumentFragment Copy(Position from, Position to) const;

    // Rich text from outside (a paste, a drop) as the layout can show it and Save and Print
    // write it: plain paragraphs whose characters keep font, size, bold, italic, underline,
    // strike-out and colour. The text of tables (cell by cell, row by row), lists and frames
    // is kept in reading order; images, bullets, block formats (margins, indents, line
    // heights, alignment) and other character properties are dropped.
    static QTextDocumentFragment PlainParagraphs(const QTextDocumentFragment& rich);

    // One edit: [from, to) replaced by text in format, or by fragment when given.
    struct Edit {
        Position from = 0;
        Position to = 0;
        QString text;
        const QTextDocumentFragment* fragment = nullptr; // text with formats of its own
        QTextCharFormat format {}; // text's
        MergeKind kind = MergeKind::Other;
        // Text replacing a selection takes the format of what the removal leaves (a paste, an
        // input-method commit) rather than format.
        bool formatAfterRemoval = false;
        // A drop that moves text within the document: the text's old place, which goes away
        // in the same undo step (positions before the insertion).
        Position movedFrom = -1;
        Position movedTo = -1;
        // Used instead of text when its bytes are not null.
        Latin1Text latin1 {};
    };
    // Makes the edit as one undo step that joins the one before where the stock editor's
    // would; returns where the new text lies, or nothing when the edit changes nothing. An
    // edit that fails part-way (memory ran out) still ends, so that what did change is
    // reported and later edits and undo work as before.
    std::optional<std::pair<Position, Position>> Replace(const Edit& edit);

    // The whole text replaced (paragraph breaks as LF); the undo history empties.
    void SetPlainText(const QString& text);
    // Everything removed, outside the undo history.
    void Clear();

    void Undo();
    void Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    int UndoSteps() const;
    bool UndoEnabled() const;
    void ClearRedo();

    // While one lives, edits stay out of the undo history (report text is not the user's
    // edit); the history empties as it starts, and the document may drop removed text.
    class UndoPause {
    public:
        explicit UndoPause(TextDocument& document);
        ~UndoPause();
        UndoPause(const UndoPause&) = delete;
        UndoPause& operator=(const UndoPause&) = delete;

    private:
        TextDocument& document_;
    };

signals:
    // After every change of the text.
    void Changed(const layout::TextChange& change);

private:
    // One change of the buffer inside an edit: at from, removed replaced by inserted.
    struct Operation {
        TextBuffer::Position from = 0;
        TextBuffer::Span removed;
        TextBuffer::Span inserted;
    };
    // What one undo step holds: its operations in the order they were made.
    struct Step {
        std::vector<Operation> operations;
    };
    // The range a run of operations changed, merged as the stock editor's document reports one
    // edit block: from, the length it had, the length it has.
    struct ChangeRange {
        Position from = -1;
        Position oldLength = 0;
        Position newLength = 0;
        void Add(Position at, Position removed, Position added);
    };

    // Makes one operation on the buffer, records it for undo, and widens the change.
    void Apply(Position from, Position to, const TextBuffer::Span& with, Step* step, ChangeRange& change);
    void Notify(const ChangeRange& change, bool fromHistory);
    // The whole text replaced outside the undo history, paragraph formats reset.
    void ReplaceAll(const QString& text);
    // The history as it is after a new step (or one joined to the last) is recorded.
    Step* StepForEdit(bool join);
    TextBuffer::Span SpanOf(const Edit& edit, int format);
    // Inserts the paragraphs of a fragment at position as operations of step; returns where
    // they end.
    Position InsertFragment(Position at, const QTextDocumentFragment& fragment, Step* step, ChangeRange& change);
    int FormatIndex(const QTextCharFormat& format) { return buffer_.FormatIndex(format); }

    // The last command on the undo stack as the stock editor's document would hold it.
    struct UndoTail {
        enum class Kind { None, Insertion, Removal };
        Kind kind = Kind::None;
        Position position = -1; // an insertion's end; where removed text was
        // A removal: whether the characters just before and just after the removed text were
        // stored next to it (one fragment), as the document requires to merge removals.
        bool storedWithBefore = false;
        bool storedWithAfter = false;
        QTextCharFormat format; // an insertion's
        qint64 appended = -1; // characters added to the document when the insertion was made
        // The undo step count and the changes seen when it was last true.
        int undoSteps = -1;
        long changes = -1;
    };
    // Keeps the record of the document's changes up to date (every change).
    void NoteChangeForUndo(Position from, Position removed, Position added, bool fromHistory);
    // Sets the undo tail after an edit made here (and records it for its undo step).
    void SetUndoTail(UndoTail tail);
    // Whether the characters at position and position + 1 lie in one fragment of one paragraph.
    bool StoredTogether(Position position) const;
    void UpdateSeams(Position from, Position removed, Position added, bool fromHistory);
    void StepHistory(bool forward);
    // After an undo or redo: the tail of the undo step now on top, if an edit here made it.
    void RecallUndoTail();

    TextBuffer buffer_;
    QFont defaultFont_;
    QTextOption defaultTextOption_;
    // Undo steps; the first undoTop_ can be undone, the rest redone.
    std::vector<Step> history_;
    std::size_t undoTop_ = 0;
    bool undoEnabled_ = true;

    // The undo tail now, and the one of each undo step below (found again by undo and redo).
    UndoTail undoTail_;
    std::vector<UndoTail> undoTails_;
    long changesSeen_ = 0;
    // Characters inserted other than by undo and redo (which add nothing to the document's store).
    qint64 appended_ = 0;
    // Positions whose character was not stored right after the one before it (the document
    // appends every insertion to its store): where insertions and removals left seams.
    std::vector<Position> seams_;
    // While typing continues the insertion before it, which leaves no seam where it starts.
    bool continuesInsertion_ = false;
    // The plain text an edit is inserting at a position, while it does.
    Position insertingAt_ = -1;
    QStringView inserting_;
};

} // namespace layout

Q_DECLARE_METATYPE(layout::TextChange)
