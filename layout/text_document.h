#pragma once

#include <QFont>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QTextCharFormat>
#include <QTextOption>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTextDocument;
class QTextDocumentFragment;

namespace layout {

// A position in the text: characters before it, a paragraph break counting one.
using Position = int;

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
// formats at a position, edits with their undo merging, undo and redo, and a notice of every
// change. Everything that depends on how Qt stores rich text is here and only here:
//
// - the document's layout slot holds a listener that lays out nothing (a QTextDocument reports
//   its edits only while it has a layout, and Qt's own would lay every paragraph out again);
// - every edit is made with a QTextCursor inside an edit block: outside one, placing or using
//   a cursor makes Qt itemize the cursor's whole paragraph (0.4 s for 10^7 characters);
// - text is read in place from the document's buffer, never through a cursor;
// - which edits join one undo step is decided from a model of the document's undo store;
// - rich text from outside is reduced to what the layout can show (PlainParagraphs).
//
// The layout, the RTF writer and the printer read the text through this class alone. The
// QTextDocument stays reachable (Document()) for the view and for tests; nothing outside this
// class edits it through a cursor. A text buffer of the program's own could take the
// QTextDocument's place behind this interface.
class TextDocument : public QObject {
    Q_OBJECT

public:
    // A document of its own, empty.
    explicit TextDocument(QObject* parent = nullptr);
    ~TextDocument() override;
    TextDocument(const TextDocument&) = delete;
    TextDocument& operator=(const TextDocument&) = delete;

    // The one TextDocument of document: its own, or one made now that lives as long as the
    // document does (for a document made elsewhere: a printer's copy, a test's).
    static TextDocument& Of(QTextDocument& document);

    QTextDocument& Document() const { return *document_; }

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
    // After every change of the text, made here or on the QTextDocument directly.
    void Changed(const layout::TextChange& change);

private:
    struct Attach {};
    TextDocument(QTextDocument& document, Attach);
    void Init();
    void OnContentsChange(int from, int removed, int added);

    // The last command on the undo stack as the stock editor's document would hold it.
    struct UndoTail {
        enum class Kind { None, Insertion, Removal };
        Kind kind = Kind::None;
        int position = -1; // an insertion's end; where removed text was
        // A removal: whether the characters just before and just after the removed text were
        // stored next to it (one fragment), as the document requires to merge removals.
        bool storedWithBefore = false;
        bool storedWithAfter = false;
        QTextCharFormat format; // an insertion's
        long appended = -1; // characters added to the document when the insertion was made
        // The undo step count and the changes seen when it was last true.
        int undoSteps = -1;
        long changes = -1;
    };
    // Keeps the record of the document's changes up to date (every change).
    void NoteChangeForUndo(int from, int removed, int added, bool fromHistory);
    // Sets the undo tail after an edit made here (and records it for its undo step).
    void SetUndoTail(UndoTail tail);
    // Whether the characters at position and position + 1 lie in one fragment of one paragraph.
    bool StoredTogether(int position) const;
    void UpdateSeams(int from, int removed, int added, bool fromHistory);
    void StepHistory(bool forward);
    // After an undo or redo: the tail of the undo step now on top, if an edit here made it.
    void RecallUndoTail();

    std::unique_ptr<QTextDocument> owned_;
    QTextDocument* document_;

    // The undo tail now, and the one of each undo step below (found again by undo and redo).
    UndoTail undoTail_;
    std::vector<UndoTail> undoTails_;
    long changesSeen_ = 0;
    // Characters inserted other than by undo and redo (which add nothing to the document's store).
    long appended_ = 0;
    // While an edit, an undo or a redo made here runs: other changes forget the undo tails.
    bool ownChange_ = false;
    // While an undo or a redo runs, until its first change is reported.
    bool historyChange_ = false;
    // Positions whose character was not stored right after the one before it (the document
    // appends every insertion to its store): where insertions and removals left seams.
    std::vector<int> seams_;
    // While typing continues the insertion before it, which leaves no seam where it starts.
    bool continuesInsertion_ = false;
    // The plain text an edit is inserting at a position, while it does.
    int insertingAt_ = -1;
    QStringView inserting_;
};

} // namespace layout

Q_DECLARE_METATYPE(layout::TextChange)
