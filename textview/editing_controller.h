#pragma once

#include "layout/text_document.h"

#include <QKeyCombination>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTextCharFormat>

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

class QKeyEvent;
class QMimeData;
class QTextDocumentFragment;

namespace layout {
class DocumentLayout;
struct LayoutChange;
} // namespace layout

namespace textview {

// What a key (or a menu entry) asks of the text. The moves come in pairs, the second of each
// extending the selection, in the order of Move.
enum class Command {
    MoveNextChar,
    MovePreviousChar,
    MoveNextWord,
    MovePreviousWord,
    MoveNextLine,
    MovePreviousLine,
    MoveLineStart,
    MoveLineEnd,
    MoveDocumentStart,
    MoveDocumentEnd,
    MoveNextPage,
    MovePreviousPage,
    MoveBlockStart,
    MoveBlockEnd,
    SelectNextChar,
    SelectPreviousChar,
    SelectNextWord,
    SelectPreviousWord,
    SelectNextLine,
    SelectPreviousLine,
    SelectLineStart,
    SelectLineEnd,
    SelectDocumentStart,
    SelectDocumentEnd,
    SelectNextPage,
    SelectPreviousPage,
    SelectBlockStart,
    SelectBlockEnd,
    Undo,
    Redo,
    Copy,
    Cut,
    Paste,
    PasteXSelection,
    SelectAll,
    DeletePreviousWord,
    DeleteNextWord,
    DeleteNextCharacter,
    DeletePreviousCharacter,
    InsertParagraphBreak,
    InsertLineBreak,
    DeleteToEndOfParagraph,
};

// One key binding: the platform's keys for a standard key, or one key combination (the keypad
// modifier aside), or that one of the standard key's keys. The first row that matches wins.
struct KeyBinding {
    QKeySequence::StandardKey standard = QKeySequence::UnknownKey;
    QKeyCombination combination {};
    Command command;
    // Only where the platform has an X selection.
    bool needsXSelection = false;
};

// The pane's key table, read by both key handling and the shortcut override.
std::span<const KeyBinding> KeyBindings();
// The command of the first binding that matches event, if any.
std::optional<Command> CommandForKey(const QKeyEvent& event);

// The editing side of the result pane, without a widget: caret, anchor and the column a run of
// Up and Down keeps, the one edit path with its undo merging, undo and redo, the clipboard and
// the X selection, and what each key does. The text is a layout::TextDocument and the lines a
// layout::DocumentLayout of it, which the controller follows: document, layout, controller and
// view hear of a change in that order, each from the one before.
//
// The view (RichTextView) keeps geometry, painting, scrolling, mouse, drag and input methods,
// hands keys here and follows the signals below.
class EditingController : public QObject {
    Q_OBJECT

public:
    // Where text without a format of its own takes it from when it replaces a selection: typed
    // text from the caret, pasted and input-method text from what the removal leaves.
    enum class FormatFrom { Caret, AfterRemoval };
    // One edit: [from, to) replaced by text, or by fragment when given.
    struct EditRequest {
        layout::Position from = 0;
        layout::Position to = 0;
        QString text;
        const QTextDocumentFragment* fragment = nullptr; // text with formats of its own
        const QTextCharFormat* format = nullptr; // text's format; null: as typed text takes it
        layout::MergeKind kind = layout::MergeKind::Other;
        FormatFrom formatFrom = FormatFrom::Caret;
        // A drop that moves text within the document: the text's old place, which goes away in
        // the same undo step (positions before the insertion).
        layout::Position movedFrom = -1;
        layout::Position movedTo = -1;
        // Used instead of text when its bytes are not null.
        layout::Latin1Text latin1 {};
    };

    // Both must outlive the controller; layout lays out document.
    EditingController(layout::TextDocument& document, layout::DocumentLayout& layout, QObject* parent = nullptr);
    ~EditingController() override;

    layout::TextDocument& Document() const { return document_; }

    // Caret and selection, as document positions (each paragraph break counts one).
    layout::Position Position() const { return position_; }
    layout::Position Anchor() const { return anchor_; }
    layout::Position SelectionStart() const { return std::min(position_, anchor_); }
    layout::Position SelectionEnd() const { return std::max(position_, anchor_); }
    bool HasSelection() const { return position_ != anchor_; }
    // Selects from anchor to position (clamped to the text); equal values place the caret.
    // Forgets the column.
    void SetSelection(layout::Position anchor, layout::Position position);
    // A caret move as the keys and the mouse make it: the anchor stays with keepAnchor, the
    // column with keepColumn, and the view shows the caret.
    void MoveCaret(layout::Position position, bool keepAnchor, bool keepColumn = false);
    void SelectWordAt(layout::Position position);

    // The caret's box in layout coordinates, one pixel wide, kept until the caret or the lines
    // change (finding its x shapes the caret's line).
    const QRectF& CaretBox() const;
    // How far the page keys move the caret (the view's height).
    void SetPageHeight(qreal height) { pageHeight_ = height; }

    // Runs the key's command, or types its text; false when the key is not the text's.
    bool HandleKey(const QKeyEvent& event);
    // Whether HandleKey takes the key, so that no shortcut takes it first.
    static bool HandlesShortcut(const QKeyEvent& event);
    void Run(Command command);

    // The one path of every edit: typing, key commands, paste, drop, input-method commits and
    // InsertText. Returns where the new text lies, or nothing when the edit changes nothing;
    // the caret is the caller's.
    std::optional<std::pair<layout::Position, layout::Position>> Replace(const EditRequest& request);
    // Replace, then the caret after the new text, in view.
    void Edit(const EditRequest& request);
    // Replaces the selection with text in format (paragraph breaks as U+2029, CR or LF).
    void InsertText(const QString& text, const QTextCharFormat& format);
    void InsertText(const layout::Latin1Text& text, const QTextCharFormat& format);
    void InsertFragment(const QTextDocumentFragment& fragment);
    void RemoveSelectedText();

    QMimeData* CreateMimeData(layout::Position from, layout::Position to) const;
    // What a paste or a drop of source inserts: its rich text reduced to plain paragraphs, or
    // its plain text.
    QTextDocumentFragment FragmentFromMimeData(const QMimeData* source) const;
    static bool CanInsertFromMimeData(const QMimeData* source);
    void InsertFromMimeData(const QMimeData* source);
    // Puts the selection in the X selection (for a middle-click paste elsewhere), where the
    // platform has one and there is a selection. Its data are made when asked for, so that
    // extending a long selection key by key does not copy it each time; they are made before
    // an edit here, and a change from elsewhere keeps them right.
    void OfferSelection();

public slots:
    void Undo();
    void Redo();
    void Cut();
    void Copy();
    void Paste();
    void DeleteSelection();
    void SelectAll();

signals:
    // The layout's notice, once the caret has followed the edit in it.
    void LayoutChanged(const layout::LayoutChange& change);
    // The caret or the anchor was set here (not by an edit's change): where they were.
    void CaretMoved(layout::Position oldPosition, layout::Position oldAnchor);
    // An edit's change moved the caret or the anchor.
    void CaretFollowedEdit();
    // The view should scroll the least that shows the caret's line.
    void RevealCaret();
    // A page key: the view scrolls by dy pixels before the caret moves.
    void ScrollBy(int dy);
    // Around each edit: how many characters it inserts (the view may make room first).
    void EditStarting(qsizetype inserted);
    void EditFinished();

private:
    void OnLayoutChanged(const layout::LayoutChange& change);
    void Edit(layout::Position from, layout::Position to, const QString& text, const QTextCharFormat* format,
        layout::MergeKind kind, FormatFrom formatFrom = FormatFrom::Caret);
    void MoveBy(Command command);
    // Where Up or Down (lines away) takes the caret, at the x a run of them keeps; none on the
    // first line going up or the last going down.
    std::optional<layout::Position> VerticalMove(int lines);
    // Where a page key (a page of dy) takes the caret, and whether the view scrolls by the page:
    // Up or Down step by step to the first line whose top is |dy| or more away, counting the
    // tops the steps pass, as the stock editor's page keys go; where a step no longer moves
    // the caret (on the first or last line), there, without scrolling.
    struct PageMove {
        layout::Position position;
        bool scrolls;
    };
    PageMove MoveByPage(qreal dy);
    void DeletePreviousWord();
    void DeleteNextWord();
    void DeleteNextCharacter();
    void DeletePreviousCharacter();
    void DeleteToEndOfParagraph();
    void InsertParagraphBreak();
    void InsertLineBreak();
    void PasteXSelection();
    void StepHistory(bool forward);
    void SettleOffer();

    layout::TextDocument& document_;
    layout::DocumentLayout& layout_;
    layout::Position position_ = 0;
    layout::Position anchor_ = 0;
    qreal columnX_ = -1; // the x that Up and Down keep; -1 when not set
    qreal pageHeight_ = 0;
    // The X selection offered last, while its data are still to be made.
    QPointer<QMimeData> offered_;

    // The caret's box for the caret position and layout it was found for.
    struct CaretBoxCache {
        layout::Position position = -1;
        long layoutChanges = -1;
        QRectF box;
    };
    long layoutChanges_ = 0;
    mutable CaretBoxCache caretBox_;
};

} // namespace textview
