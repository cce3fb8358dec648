#pragma once

#include "textview/accessible_text.h"
#include "textview/editing_controller.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QTextCharFormat>

#include <algorithm>
#include <memory>

class QMenu;
class QMimeData;
class QTextDocumentFragment;

namespace layout {
class DocumentLayout;
class TextDocument;
struct LayoutChange;
} // namespace layout

namespace textview {

// An editable rich-text view over a layout::TextDocument that lays the text out with
// layout::DocumentLayout at the viewport's width and shapes and paints only the lines in
// view, so that a paragraph of many millions of characters shows and edits as quickly as a
// short one.
//
// The view is the last of a chain: the text document, its layout, the editing controller
// (textview::EditingController: caret, selection, keys, edits, undo, clipboard) and the view,
// each hearing of a change from the one before. The view keeps geometry, scrolling, painting
// and repainting, the caret's blink, the mouse, drag and drop and input methods, and hands keys
// to the controller. Screen readers get it through rich_text_view_accessible.h, which the
// application installs.
class RichTextView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // A view with a document of its own.
    explicit RichTextView(QWidget* parent = nullptr);
    // A view of document, which must outlive the view.
    explicit RichTextView(layout::TextDocument* document, QWidget* parent = nullptr);
    ~RichTextView() override;

    layout::TextDocument& Contents() const { return *contents_; }
    const layout::DocumentLayout& Layout() const { return *layout_; }
    // The part of the text screen readers see, and the offsets they count in it.
    const AccessibleWindow& AccessibleTextWindow() const { return accessibleWindow_; }
    EditingController& Controller() const { return *controller_; }

    // Caret and selection, as document positions (each paragraph break counts one).
    layout::Position Position() const { return controller_->Position(); }
    layout::Position Anchor() const { return controller_->Anchor(); }
    layout::Position SelectionStart() const { return std::min(Position(), Anchor()); }
    layout::Position SelectionEnd() const { return std::max(Position(), Anchor()); }
    bool HasSelection() const { return Position() != Anchor(); }
    // Selects from anchor to position (clamped to the text); equal values place the caret.
    void SetSelection(layout::Position anchor, layout::Position position);
    void SetPosition(layout::Position position) { SetSelection(position, position); }
    // Number of characters of the text, without the final paragraph's end.
    layout::Position TextLength() const;

    // The text between two positions, a paragraph break as U+2029; costs the range's
    // length, not the paragraph's.
    QString Text(layout::Position from, layout::Position to) const;
    QString SelectedText() const { return Text(SelectionStart(), SelectionEnd()); }
    // The character format that text typed at position receives.
    QTextCharFormat CharFormatAt(layout::Position position) const;

    // Replaces the selection with text in format (paragraph breaks as U+2029, CR or LF);
    // the caret ends after it. Whether the edit can be undone is the document's setting.
    void InsertText(const QString& text, const QTextCharFormat& format);
    void InsertText(const layout::Latin1Text& text, const QTextCharFormat& format);
    void InsertFragment(const QTextDocumentFragment& fragment);
    void RemoveSelectedText();

    // The caret's rectangle and a character's box, in viewport coordinates.
    QRect CaretRect() const;
    QRectF CharacterRect(layout::Position position) const;
    // The document position nearest to a point of the viewport.
    layout::Position PositionAtPoint(const QPoint& point) const;
    // Scrolls the least that shows the caret's line.
    void EnsureCaretVisible();

    QMimeData* CreateMimeDataFromSelection() const;
    // What a paste or a drop of source inserts: its rich text reduced to plain paragraphs
    // (layout::TextDocument::PlainParagraphs), or its plain text.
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
    void Init();
    // Followers of the controller.
    void OnLayoutChanged(const layout::LayoutChange& change);
    void OnCaretMoved(layout::Position oldPosition, layout::Position oldAnchor);
    void OnEditStarting(qsizetype inserted);
    void OnEditFinished();
    void UpdateScrollRange();
    void UpdateLayoutWidth();
    QPointF Origin() const;
    qreal Margin() const;

    void RestartCaretBlink();
    void UpdateCaret();
    void UpdateSelectionArea(layout::Position from, layout::Position to);
    void AutoScroll();
    void StartDrag();

    std::unique_ptr<layout::TextDocument> ownContents_;
    layout::TextDocument* contents_;
    std::unique_ptr<layout::DocumentLayout> layout_;
    std::unique_ptr<EditingController> controller_;
    bool caretShown_ = true;
    QBasicTimer caretTimer_;
    QBasicTimer autoScrollTimer_;
    QPoint lastMousePoint_;
    bool selecting_ = false;
    bool dragPending_ = false;
    QPoint dragStartPoint_;
    layout::Position dropCaret_ = -1;
    QString preedit_;
    // While an edit runs that inserts more characters than the view has pixels: the vertical
    // scroll bar was shown ahead of it.
    bool scrollBarAhead_ = false;
    AccessibleWindow accessibleWindow_;
};

} // namespace textview
