#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QKeySequence>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTextCharFormat>

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class QMenu;
class QMimeData;
class QTextDocument;
class QTextDocumentFragment;

namespace layout {
class DocumentLayout;
struct LayoutChange;
} // namespace layout

namespace textview {

// Rich text from outside (a paste, a drop) as the pane can show it and Save and Print write
// it: plain paragraphs whose characters keep font, size, bold, italic, underline, strike-out
// and colour. The text of tables (cell by cell, row by row), lists and frames is kept in
// reading order; images, bullets, block formats (margins, indents, line heights, alignment)
// and other character properties are dropped.
QTextDocumentFragment PlainParagraphs(const QTextDocumentFragment& rich);

// An editable rich-text view over a QTextDocument that lays the document out with
// layout::DocumentLayout at the viewport's width and shapes and paints only the lines in
// view, so that a paragraph of many millions of characters shows and edits as quickly as a
// short one.
//
// The document stays the model: every edit goes through a QTextCursor, so its undo stack,
// its formats and its fragments work as with any other view. The caret and the anchor are
// held here as document positions, not in a QTextCursor: outside an edit block, placing a
// QTextCursor makes Qt lay out the cursor's whole paragraph with QTextLayout (to find its
// x), which is exactly the cost this view exists to avoid. Edits therefore open a cursor
// inside an edit block, where Qt skips that step.
//
// One class, in files by job: the widget (rich_text_view.cpp), its keys (key_handling.cpp) and
// its edits with undo merging, clipboard and context menu (editing.cpp); where caret moves go
// and what a word is are free functions (text_moves.h), and screen readers get the view through
// rich_text_view_accessible.h, which the application installs.
class RichTextView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // A view with a document of its own.
    explicit RichTextView(QWidget* parent = nullptr);
    // A view of document, which must outlive the view.
    explicit RichTextView(QTextDocument* document, QWidget* parent = nullptr);
    ~RichTextView() override;

    QTextDocument* Document() const { return document_; }
    const layout::DocumentLayout& Layout() const { return *layout_; }

    // Caret and selection, as document positions (each paragraph break counts one).
    int Position() const { return position_; }
    int Anchor() const { return anchor_; }
    int SelectionStart() const { return std::min(position_, anchor_); }
    int SelectionEnd() const { return std::max(position_, anchor_); }
    bool HasSelection() const { return position_ != anchor_; }
    // Selects from anchor to position (clamped to the text); equal values place the caret.
    void SetSelection(int anchor, int position);
    void SetPosition(int position) { SetSelection(position, position); }
    // Number of characters of the text, without the final paragraph's end.
    int TextLength() const;

    // The text between two positions, a paragraph break as U+2029; costs the range's
    // length, not the paragraph's.
    QString Text(int from, int to) const;
    QString SelectedText() const { return Text(SelectionStart(), SelectionEnd()); }
    // The character format that text typed at position receives.
    QTextCharFormat CharFormatAt(int position) const;

    // Replaces the selection with text in format (paragraph breaks as U+2029, CR or LF);
    // the caret ends after it. Whether the edit can be undone is the document's setting.
    void InsertText(const QString& text, const QTextCharFormat& format);
    void InsertFragment(const QTextDocumentFragment& fragment);
    void RemoveSelectedText();

    // The caret's rectangle and a character's box, in viewport coordinates.
    QRect CaretRect() const;
    QRectF CharacterRect(int position) const;
    // The document position nearest to a point of the viewport.
    int PositionAtPoint(const QPoint& point) const;
    // Scrolls the least that shows the caret's line.
    void EnsureCaretVisible();

    QMimeData* CreateMimeDataFromSelection() const;
    // What a paste or a drop of source inserts: its rich text reduced by PlainParagraphs, or
    // its plain text.
    QTextDocumentFragment FragmentFromMimeData(const QMimeData* source) const;
    bool CanInsertFromMimeData(const QMimeData* source) const;
    void InsertFromMimeData(const QMimeData* source);
    // Undo, Redo, Cut, Copy, Paste, Delete and Select All, enabled as they apply now.
    QMenu* CreateStandardContextMenu();

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

public slots:
    void Undo();
    void Redo();
    void Cut();
    void Copy();
    void Paste();
    void DeleteSelection();
    void SelectAll();

signals:
    void CursorPositionChanged();
    void SelectionChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;

private:
    // How an edit's undo step may join the one before, as the document merges the commands of
    // a stock editor: Typing is text typed at the caret without a selection, which joins an
    // insertion that ends where it starts; Insertion (typing over a selection, an
    // input-method commit) starts a step of its own that typing may join; Paste is plain text
    // from the clipboard, stored as the stock editor stores a pasted fragment (paragraph by
    // paragraph, the last one's text last), so that typing may join it even when it breaks
    // paragraphs; Backspace and Delete remove the character at the caret and join a removal
    // beside it; Other neither joins nor is joined.
    enum class EditKind { Other, Typing, Insertion, Paste, Backspace, Delete };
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

    // The widget (rich_text_view.cpp).
    void Init();
    void OnContentsChange(int from, int removed, int added);
    void OnLayoutChanged(const layout::LayoutChange& change);
    void UpdateScrollRange();
    void UpdateLayoutWidth();
    QPointF Origin() const;
    qreal Margin() const;

    void MoveCaret(int position, bool keepAnchor, bool keepColumn = false);
    // Where Up or Down (lines away) or a page key (a page of dy) takes the caret, at the x a
    // run of them keeps; none on the first line going up or the last going down. A page goes
    // line by line to the first line whose top is at least |dy| from the caret's line's, or
    // to the first or last line where there is none, as the stock editor's page keys do.
    std::optional<int> VerticalMove(int lines, qreal dy);
    // The caret's box in text coordinates (before the scroll), kept until it or the lines change.
    const QRectF& CaretBoxInText() const;
    void SelectWordAt(int position);
    void RestartCaretBlink();
    void UpdateCaret();
    void UpdateSelectionArea(int from, int to);
    void NotifyCaretAndSelection(int oldPosition, int oldAnchor);
    void AutoScroll();
    void StartDrag();

    // Edits, undo merging and the clipboard (editing.cpp).
    // Where text without a format of its own takes it from when it replaces a selection: typed
    // text from the caret, pasted and input-method text from what the removal leaves.
    enum class FormatFrom { Caret, AfterRemoval };
    // One edit of the view: [from, to) replaced by text, or by fragment when given.
    struct EditRequest {
        int from = 0;
        int to = 0;
        QString text;
        const QTextDocumentFragment* fragment = nullptr; // text with formats of its own
        const QTextCharFormat* format = nullptr; // text's format; null: as typed text takes it
        EditKind kind = EditKind::Other;
        FormatFrom formatFrom = FormatFrom::Caret;
        // A drop that moves text within the view: the text's old place, which goes away in the
        // same undo step (positions before the insertion).
        int movedFrom = -1;
        int movedTo = -1;
    };
    // The one path of every edit: typing, key commands, paste, drop, input-method commits and
    // InsertText. Makes the edit as one undo step that joins the one before where the stock
    // editor's would, inside an edit block; returns where the new text lies, or nothing when
    // the edit changes nothing. The caret is the caller's.
    std::optional<std::pair<int, int>> Replace(const EditRequest& request);
    // Replace, then the caret after the new text, in view.
    void Edit(const EditRequest& request);
    void Edit(int from, int to, const QString& text, const QTextCharFormat* format, EditKind kind,
        FormatFrom formatFrom = FormatFrom::Caret);
    // Keeps the undo merging's record of the document's changes up to date (every change).
    void NoteChangeForUndo(int from, int removed, int added);
    // Sets the undo tail after an edit made here (and records it for its undo step).
    void SetUndoTail(UndoTail tail);
    // Whether the characters at position and position + 1 lie in one fragment of one paragraph.
    bool StoredTogether(int position) const;
    void UpdateSeams(int from, int removed, int added);
    // One step back (or forward) in the document's undo history, the caret following it.
    void StepHistory(bool forward);
    // After an undo or redo: the tail of the undo step now on top, if this view made it.
    void RecallUndoTail();
    // Puts the selection in the X selection (for a middle-click paste elsewhere), where the
    // platform has one and there is a selection. Its data are made when asked for, so that
    // extending a long selection key by key does not copy it each time; SettleOffer makes
    // them before this view changes the text, and a change from elsewhere keeps them right.
    void OfferSelection();
    void SettleOffer();
    // A change of the text: an offer still to be made moves with it, or is left empty.
    void ShiftOffer(int from, int removed, int added);
    QMimeData* CreateMimeData(int from, int to) const;

    // Keys (key_handling.cpp).
    // The editing keys other than redo (which answers several), each with its action.
    struct EditKey {
        QKeySequence::StandardKey key;
        void (RichTextView::*action)();
    };
    static std::span<const EditKey> EditKeys();
    bool HandleEditingKey(QKeyEvent* event);
    void DeletePreviousWord();
    void DeleteNextWord();
    void DeleteNextCharacter();
    void DeletePreviousCharacter();
    void DeleteToEndOfParagraph();
    void InsertParagraphBreak();
    void InsertLineBreak();
    bool IsHandledShortcut(QKeyEvent* event) const;

    QTextDocument* document_;
    std::unique_ptr<layout::DocumentLayout> layout_;
    int position_ = 0;
    int anchor_ = 0;
    qreal columnX_ = -1; // the x that Up and Down keep; -1 when not set
    // The X selection this view offered last, while its data are still to be made.
    QPointer<QMimeData> offered_;
    bool caretShown_ = true;
    QBasicTimer caretTimer_;
    QBasicTimer autoScrollTimer_;
    QPoint lastMousePoint_;
    bool selecting_ = false;
    bool dragPending_ = false;
    QPoint dragStartPoint_;
    int dropCaret_ = -1;
    QString preedit_;

    // The undo tail now, and the one of each undo step below (found again by undo and redo).
    UndoTail undoTail_;
    std::vector<UndoTail> undoTails_;
    long changesSeen_ = 0;
    // Characters inserted other than by undo and redo (which add nothing to the document's store).
    long appended_ = 0;
    // While an edit, an undo or a redo of this view runs: other changes forget the undo tails.
    bool ownChange_ = false;
    // Positions whose character was not stored right after the one before it (the document
    // appends every insertion to its store): where insertions and removals left seams.
    std::vector<int> seams_;
    // While typing continues the insertion before it, which leaves no seam where it starts.
    bool continuesInsertion_ = false;

    // The caret's box in layout coordinates, for the caret position and layout it was found for.
    struct CaretBox {
        int position = -1;
        long layoutChanges = -1;
        QRectF box;
    };
    long layoutChanges_ = 0;
    mutable CaretBox caretBox_;
    // Where the caret goes after an undo or redo: the end of the change it made.
    bool caretFollowsChange_ = false;
};

} // namespace textview
