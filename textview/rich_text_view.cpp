// The view widget: geometry and scrolling, painting and repainting what an edit changed, the
// caret's blink, the mouse, drag and drop, input methods and the context menu. Keys, edits,
// undo and the clipboard are the editing controller's (editing_controller.cpp).

#include "textview/rich_text_view.h"

#include "layout/document_layout.h"
#include "layout/text_document.h"
#include "textview/accessible_text.h"
#include "textview/text_moves.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cmath>
#include <optional>

namespace textview {

// The initialiser of contents_ reads ownContents_, so ownContents_ must stay declared before
// contents_ in the class: members are initialised in declaration order, whatever the order here.
RichTextView::RichTextView(QWidget* parent)
    : QAbstractScrollArea(parent), ownContents_(std::make_unique<layout::TextDocument>()), contents_(ownContents_.get())
{
    // Set before Init builds the layout, so the first line breaking already uses the widget's
    // font. A document handed in by the caller keeps its own font until a FontChange event
    // arrives.
    contents_->SetDefaultFont(font());
    Init();
}

// Views a document owned by the caller: ownContents_ stays empty, and Init and nearly every method
// dereference contents_, so the pointer must not be null and the document must outlive the view.
RichTextView::RichTextView(layout::TextDocument* document, QWidget* parent)
    : QAbstractScrollArea(parent), contents_(document)
{
    Init();
}

RichTextView::~RichTextView() = default;

// Shared by both constructors, once contents_ is set. The order matters: the layout is built from
// the document and its text option, the controller from the document and the layout, and the
// connections need the controller.
void RichTextView::Init()
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);

    // Paragraphs run in the view's direction unless their own format says otherwise. Left to
    // Auto, Qt would find each paragraph's direction by scanning it for its first strong
    // character, and a result line of digits has none: every query would read all of it.
    QTextOption option = contents_->DefaultTextOption();
    // A document that already names a direction keeps it; only Auto is replaced.
    if (option.textDirection() == Qt::LayoutDirectionAuto) {
        option.setTextDirection(layoutDirection());
        contents_->SetDefaultTextOption(option);
    }
    // The lines get the viewport's width less a margin on each side, and at least one pixel: with
    // a margin of 4, a viewport 100 wide gives 92, and one 5 wide gives 1 instead of -3.
    layout_ = std::make_unique<layout::DocumentLayout>(
        *contents_, std::max<qreal>(1, viewport()->width() - 2 * Margin()), viewport());
    controller_ = std::make_unique<EditingController>(*contents_, *layout_);
    // The view tells the controller the page height, here and again on every resize.
    controller_->SetPageHeight(viewport()->height());
    // One chain: the document tells the layout, the layout the controller, the controller this.
    connect(controller_.get(), &EditingController::LayoutChanged, this, &RichTextView::OnLayoutChanged);
    connect(controller_.get(), &EditingController::CaretMoved, this, &RichTextView::OnCaretMoved);
    // Nothing is repainted here, unlike in OnCaretMoved; the signals only let listeners catch up
    // with a caret that an edit carried along.
    connect(controller_.get(), &EditingController::CaretFollowedEdit, this, [this] {
        emit CursorPositionChanged();
        emit SelectionChanged();
    });
    connect(controller_.get(), &EditingController::RevealCaret, this, &RichTextView::EnsureCaretVisible);
    connect(controller_.get(), &EditingController::ScrollBy, this,
        [this](int dy) { verticalScrollBar()->setValue(verticalScrollBar()->value() + dy); });
    connect(controller_.get(), &EditingController::EditStarting, this, &RichTextView::OnEditStarting);
    connect(controller_.get(), &EditingController::EditFinished, this, &RichTextView::OnEditFinished);
    // The layout was built before any connection existed, so the first scroll range is set by
    // hand.
    UpdateScrollRange();
}

qreal RichTextView::Margin() const
{
    return contents_->DocumentMargin();
}

// Where the layout's point (0, 0) falls in the viewport. Add it to go from layout to viewport
// coordinates, subtract it to go back. With a margin of 4 and the bar at 100, y is -96, so a line
// whose top is 120 is painted at 24.
QPointF RichTextView::Origin() const
{
    return {Margin(), Margin() - verticalScrollBar()->value()};
}

layout::Position RichTextView::TextLength() const
{
    return contents_->Length();
}

QString RichTextView::Text(layout::Position from, layout::Position to) const
{
    return contents_->Text(from, to);
}

QTextCharFormat RichTextView::CharFormatAt(layout::Position position) const
{
    return contents_->CharFormatAt(position);
}

void RichTextView::SetSelection(layout::Position anchor, layout::Position position)
{
    controller_->SetSelection(anchor, position);
}

void RichTextView::InsertText(const QString& text, const QTextCharFormat& format)
{
    controller_->InsertText(text, format);
}

void RichTextView::InsertText(const layout::Latin1Text& text, const QTextCharFormat& format)
{
    controller_->InsertText(text, format);
}

void RichTextView::InsertFragment(const QTextDocumentFragment& fragment)
{
    controller_->InsertFragment(fragment);
}

void RichTextView::RemoveSelectedText()
{
    controller_->RemoveSelectedText();
}

void RichTextView::Undo()
{
    controller_->Undo();
}

void RichTextView::Redo()
{
    controller_->Redo();
}

void RichTextView::Cut()
{
    controller_->Cut();
}

void RichTextView::Copy()
{
    controller_->Copy();
}

void RichTextView::Paste()
{
    controller_->Paste();
}

void RichTextView::DeleteSelection()
{
    controller_->DeleteSelection();
}

void RichTextView::SelectAll()
{
    controller_->SelectAll();
}

// StartDrag gives the result to a QDrag, which takes ownership of it, so each call must return an
// object that nobody else owns.
QMimeData* RichTextView::CreateMimeDataFromSelection() const
{
    return controller_->CreateMimeData(SelectionStart(), SelectionEnd());
}

QTextDocumentFragment RichTextView::FragmentFromMimeData(const QMimeData* source) const
{
    return controller_->FragmentFromMimeData(source);
}

bool RichTextView::CanInsertFromMimeData(const QMimeData* source) const
{
    return EditingController::CanInsertFromMimeData(source);
}

void RichTextView::InsertFromMimeData(const QMimeData* source)
{
    controller_->InsertFromMimeData(source);
}

// Qt asks with ShortcutOverride before it fires a window's shortcut. Accepting makes the key
// arrive in keyPressEvent instead, so a menu shortcut on the same keys does not take it from the
// view.
bool RichTextView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (EditingController::HandlesShortcut(*key)) {
            key->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void RichTextView::keyPressEvent(QKeyEvent* event)
{
    if (controller_->HandleKey(*event)) {
        event->accept();
        return;
    }
    // A key the controller does not want goes to the base class, which may scroll with it or leave
    // it unaccepted for the parent widget.
    QAbstractScrollArea::keyPressEvent(event);
}

void RichTextView::OnEditStarting(qsizetype inserted)
{
    // A text with more characters than the view has pixels cannot fit (a character is at
    // least a pixel wide and a line a pixel high): the vertical scroll bar will appear. Shown
    // first, the text is laid out once, at its final width, not a second time when the bar
    // takes its room.
    scrollBarAhead_ = verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && !verticalScrollBar()->isVisibleTo(this)
                   && inserted > qsizetype(viewport()->width()) * viewport()->height();
    // A view of 400 by 300 pixels gets the bar early for more than 120000 inserted characters. The
    // flag records that the policy was changed here, so that OnEditFinished puts back only what
    // this method changed.
    if (scrollBarAhead_)
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void RichTextView::OnEditFinished()
{
    // The exchange clears the flag as it reads it, so an edit that did not force the bar leaves
    // the policy alone. Back at AsNeeded, the bar stays or goes by the scroll range.
    if (std::exchange(scrollBarAhead_, false))
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// Repaints what the caret and selection left and what they reached, then tells screen readers,
// then emits the signals. The new caret and anchor are already in place when this runs; the
// arguments are the only record of the old ones.
void RichTextView::OnCaretMoved(layout::Position oldPosition, layout::Position oldAnchor)
{
    const bool hadSelection = oldPosition != oldAnchor;
    // Both the old and the new range are repainted, so that lines which lost the highlight are
    // redrawn as well as those which gained it. An empty range returns at once in
    // UpdateSelectionArea.
    if (hadSelection || HasSelection()) {
        UpdateSelectionArea(std::min(oldPosition, oldAnchor), std::max(oldPosition, oldAnchor));
        UpdateSelectionArea(SelectionStart(), SelectionEnd());
    }
    // The old caret's place: repaint the line it stood on.
    if (oldPosition <= TextLength()) {
        // The test above skips an old position beyond the text's end, as can be left after a
        // removal, for which there is no line to look up.
        const int index = layout_->LineIndexForPosition(oldPosition);
        const layout::DocumentLayout::Line line = layout_->LineAt(index);
        viewport()->update(QRectF(0, Origin().y() + line.top, viewport()->width(), line.height).toAlignedRect());
    }
    // Makes the caret visible and starts a new blink period, so it does not vanish in the middle
    // of a move.
    RestartCaretBlink();
    UpdateCaret();
    // The screen readers' window follows the caret even while none listens: one that starts
    // listening finds it around the caret.
    const layout::Position length = TextLength();
    // Must be read before Follow, which may shift the window; the notice below needs the length
    // the screen reader still knows.
    const layout::Position oldWindowLength = accessibleWindow_.Length(length);
    const bool windowMoved = accessibleWindow_.Follow(Position(), length);
    if (QAccessible::isActive()) {
        if (windowMoved)
            NotifyAccessibleWindowMoved(this, *contents_, accessibleWindow_, oldWindowLength);
        // Offsets given to a screen reader count from the window's start, not the document's. The
        // window's move is therefore announced first, or these offsets would be applied to the old
        // text.
        QAccessibleTextCursorEvent caretEvent(this, accessibleWindow_.Offset(Position(), length));
        QAccessible::updateAccessibility(&caretEvent);
        // Also sent when a selection has just gone: start and end are then equal, which tells the
        // reader that nothing is selected.
        if (hadSelection || HasSelection()) {
            QAccessibleTextSelectionEvent selectionEvent(this, accessibleWindow_.Offset(SelectionStart(), length),
                accessibleWindow_.Offset(SelectionEnd(), length));
            QAccessible::updateAccessibility(&selectionEvent);
        }
    }
    emit CursorPositionChanged();
    if (hadSelection || HasSelection())
        emit SelectionChanged();
}

// Asks for a repaint of the whole lines from the one holding from to the one holding to, across
// the full width. An empty or reversed range does nothing, so callers must pass the smaller
// position first.
void RichTextView::UpdateSelectionArea(layout::Position from, layout::Position to)
{
    if (from >= to)
        return;
    const layout::DocumentLayout::Line first = layout_->LineAt(layout_->LineIndexForPosition(from));
    const layout::DocumentLayout::Line last = layout_->LineAt(layout_->LineIndexForPosition(to));
    const qreal top = Origin().y() + first.top;
    const qreal bottom = Origin().y() + last.top + last.height;
    // Clipped to just outside the view before the conversion to an integer rectangle, as a
    // selection in a long text can be far taller than the view. One wholly above it, from -500 to
    // -200, becomes top -1 and bottom -200 and is dropped by the test below.
    const qreal clippedTop = std::max<qreal>(top, -1);
    const qreal clippedBottom = std::min<qreal>(bottom, viewport()->height() + 1);
    if (clippedTop < clippedBottom)
        viewport()->update(QRectF(0, clippedTop, viewport()->width(), clippedBottom - clippedTop).toAlignedRect());
}

// The box is in viewport coordinates, so it is out of date after a scroll. It has the full height
// of the line, whatever the character's own size.
QRectF RichTextView::CharacterRect(layout::Position position) const
{
    const layout::DocumentLayout::Line line = layout_->LineAt(layout_->LineIndexForPosition(position));
    auto [x, right] = layout_->CharacterEdges(position);
    if (right <= x) // a paragraph's end or a wrap: a narrow box after the last character
        right = x + 1;
    return QRectF(Origin().x() + x, Origin().y() + line.top, right - x, line.height);
}

QRect RichTextView::CaretRect() const
{
    // Rounded outwards to whole pixels: a caret from x 10.4 to 11.4 gives a rectangle from 10 to
    // 12. Painting and repainting both use this rectangle, so they agree on what the caret covers.
    return controller_->CaretBox().translated(Origin()).toAlignedRect();
}

layout::Position RichTextView::PositionAtPoint(const QPoint& point) const
{
    const QPointF origin = Origin();
    const qreal height = layout_->Height();
    // A point above the text counts as on the first line and one below it as on the last. The half
    // pixel keeps y inside the last line: for a height of 200 the largest y is 199.5. The outer
    // max keeps the clamp's bounds in order for a height near zero.
    const qreal y = std::clamp<qreal>(point.y() - origin.y(), 0, std::max<qreal>(0, height - 0.5));
    return PositionOnLine(*contents_, *layout_, layout_->LineIndexAtY(y), point.x() - origin.x());
}

// Scrolls by the least that shows the caret's whole line, and not at all if it is already in view.
// The bar clamps the value to its range, so UpdateScrollRange must already know the current
// height.
void RichTextView::EnsureCaretVisible()
{
    const layout::DocumentLayout::Line line = layout_->LineAt(layout_->LineIndexForPosition(Position()));
    QScrollBar* bar = verticalScrollBar();
    // The bar's value counts from the top of the margin, while line.top counts from the top of the
    // text, hence the added margin.
    const qreal top = line.top + Margin();
    const qreal bottom = top + line.height;
    const int height = viewport()->height();
    // With the bar at 100 and a view 300 high, a line from 410 to 430 ends below 400, so the bar
    // goes to 430 - 300 = 130. Floor and ceil round so that no fraction of the line is cut off.
    if (top < bar->value())
        bar->setValue(int(std::floor(top)));
    else if (bottom > bar->value() + height)
        bar->setValue(int(std::ceil(bottom)) - height);
}

void RichTextView::UpdateScrollRange()
{
    QScrollBar* bar = verticalScrollBar();
    // A text 950.3 high with margins of 4 needs 959 pixels; in a view 300 high the range is 0 to
    // 659. If everything fits, the range is 0 to 0, which hides the bar under the AsNeeded policy.
    const int contentHeight = int(std::ceil(layout_->Height() + 2 * Margin()));
    bar->setRange(0, std::max(0, contentHeight - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(QFontMetrics(contents_->DefaultFont()).height());
}

void RichTextView::UpdateLayoutWidth()
{
    layout_->SetWidth(std::max<qreal>(1, viewport()->width() - 2 * Margin()));
}

void RichTextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The width comes first because new line breaks change the height that the scroll range is
    // worked out from. A scroll bar that appears or goes resizes the viewport too, and so comes
    // through here again.
    UpdateLayoutWidth();
    UpdateScrollRange();
    controller_->SetPageHeight(viewport()->height());
}

void RichTextView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The font is written into the document, also into one the caller passed in. The lines are
        // then laid out anew, since their breaks and heights depend on it.
        contents_->SetDefaultFont(font());
        layout_->Relayout();
    }
}

// Runs after the layout has replaced lines: first it brings the screen readers up to date if text
// was edited, then the scroll range, and last it repaints the part of the view that changed.
void RichTextView::OnLayoutChanged(const layout::LayoutChange& change)
{
    if (change.edit) {
        const layout::Position length = TextLength();
        // The document already holds the new text, so the old length is worked back: a length of
        // 105 after 8 characters were added and 3 removed was 100 before.
        const layout::Position oldLength = length - change.edit->added + change.edit->removed;
        const layout::Position threshold = AccessibleWindow::Threshold();
        const layout::Position oldWindowLength = accessibleWindow_.Length(oldLength);
        // The caret may still stand where it was before the edit, past the end of a text that has
        // shrunk, so it is held to the new length.
        accessibleWindow_.Follow(std::min(Position(), length), length);
        // The edit is reported as such, with its place and its counts, only if the text was within
        // the threshold both before and after it.
        if (QAccessible::isActive() && length <= threshold && oldLength <= threshold) {
            NotifyAccessibleTextChange(
                this, *contents_, accessibleWindow_, change.edit->from, change.edit->removed, change.edit->added);
        } else if (QAccessible::isActive()) {
            // A windowed text: what the edit shifted in or out of the window is the window's
            // whole text again for a screen reader.
            NotifyAccessibleWindowMoved(this, *contents_, accessibleWindow_, oldWindowLength);
        }
    }
    // Must come before Origin is read below: when the text shrinks, a smaller range can pull the
    // bar's value back, and Origin depends on that value.
    UpdateScrollRange();
    // Repaint the lines the layout replaced; below them, the lines are the old ones, in the same
    // place unless the height changed, when everything down to the view's bottom moved.
    qreal bottom = change.top;
    const qreal originY = Origin().y();
    if (change.heightChange != 0) {
        // The bottom is kept in layout coordinates until the clipping below. For a view 300 high
        // and an origin at -96, the view's lower edge is at 396 in the layout.
        bottom = viewport()->height() - originY;
    } else if (change.addedLines > 0) {
        const layout::DocumentLayout::Line last = layout_->LineAt(change.firstLine + change.addedLines - 1);
        bottom = last.top + last.height;
        // A font with a negative leading draws a line into the next one's band: the old last
        // line may have too.
        const int next = change.firstLine + change.addedLines;
        if (next < layout_->LineCount()) {
            const layout::DocumentLayout::Line after = layout_->LineAt(next);
            if (after.top < bottom)
                bottom = after.top + after.height;
        }
    }
    // Clipped to the view. When no line was added and the height is the same, bottom still equals
    // change.top, so top < bottom fails and nothing is repainted here.
    const qreal top = std::max<qreal>(originY + change.top, 0);
    bottom = std::min<qreal>(originY + bottom, viewport()->height());
    if (top < bottom)
        viewport()->update(QRectF(0, top, viewport()->width(), bottom - top).toAlignedRect());
    UpdateCaret();
}

// Called when the bar's value has changed. The pixels already painted are moved and only the strip
// uncovered is painted anew, which works because everything paintEvent draws is placed relative to
// Origin.
void RichTextView::scrollContentsBy(int dx, int dy)
{
    viewport()->scroll(dx, dy);
}

// Paints in layers: the lines with their selection, then the caret or the input method's preedit
// text, then the drop caret. Later layers cover earlier ones, so the order counts.
void RichTextView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    const QPointF origin = Origin();
    QList<layout::DocumentLayout::FormatSpan> selections;
    if (HasSelection() && hasFocus()) {
        QTextCharFormat format;
        format.setBackground(palette().brush(QPalette::Highlight));
        format.setForeground(palette().brush(QPalette::HighlightedText));
        selections.append({SelectionStart(), SelectionEnd(), format});
    }
    painter.setPen(palette().color(QPalette::Text));
    // The edges of the area are turned into layout coordinates to find the lines they meet, so a
    // blink of the caret redraws a line or so and not the whole view.
    const int first = layout_->LineIndexAtY(area.top() - origin.y());
    const int last = layout_->LineIndexAtY(area.bottom() - origin.y());
    for (int i = first; i <= last; ++i) {
        const layout::DocumentLayout::Line line = layout_->LineAt(i);
        layout_->DrawLine(painter, line, QPointF(origin.x(), origin.y() + line.top), selections);
        // A selected paragraph end shows as a small selected box, as the stock pane shows it.
        if (!selections.isEmpty()) {
            // The box is for the last line of a paragraph whose separator is selected. The
            // selection's end is exclusive: with a separator at 10, a selection from 3 to 10 shows
            // no box and one from 3 to 11 does. The last paragraph has no separator after it,
            // hence the test on the paragraph count.
            const layout::Position separator = contents_->Paragraph(line.block).second;
            if (line.position + line.length == separator && separator >= SelectionStart() && separator < SelectionEnd()
                && line.block + 1 < contents_->ParagraphCount()) {
                const qreal x = layout_->XForPosition(separator);
                painter.fillRect(QRectF(origin.x() + x, origin.y() + line.top, QFontMetricsF(font()).averageCharWidth(),
                                     line.height),
                    palette().brush(QPalette::Highlight));
            }
        }
    }
    // Preedit text is shown whatever the blink's phase, and takes the place of the caret.
    if (hasFocus() && (caretShown_ || !preedit_.isEmpty())) {
        const QRect caret = CaretRect();
        if (!preedit_.isEmpty()) {
            QFont preeditFont = contents_->Font(CharFormatAt(Position()));
            preeditFont.setUnderline(true);
            const QFontMetrics metrics(preeditFont);
            // The preedit text is not in the document and the layout leaves no room for it, so it
            // is painted in a filled box over whatever follows the caret.
            const QRect box(caret.left(), caret.top(), metrics.horizontalAdvance(preedit_) + 1, caret.height());
            painter.fillRect(box, palette().brush(QPalette::Base));
            painter.setFont(preeditFont);
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, preedit_);
        } else if (caret.intersects(area)) {
            painter.fillRect(caret, palette().color(QPalette::Text));
        }
    }
    // Outside the focus test on purpose of use: during a drag from another window this view need
    // not have the focus. A negative value means there is no drop caret.
    if (dropCaret_ >= 0) {
        const layout::DocumentLayout::Line line = layout_->LineAt(layout_->LineIndexForPosition(dropCaret_));
        painter.fillRect(QRectF(origin.x() + layout_->XForPosition(dropCaret_), origin.y() + line.top, 1, line.height),
            palette().color(QPalette::Text));
    }
}

// The flash time is a whole cycle of on and off, so the timer runs at half of it: 1000 ms gives a
// switch every 500. With a flash time of zero or less the timer is stopped and the caret, left
// shown, stays steady.
void RichTextView::RestartCaretBlink()
{
    caretShown_ = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        caretTimer_.start(flash / 2, this);
    else
        caretTimer_.stop();
}

void RichTextView::UpdateCaret()
{
    // Covers only the caret's present place, with a pixel to spare on either side. Code that moves
    // the caret must see to the old place itself, as OnCaretMoved does.
    viewport()->update(CaretRect().adjusted(-1, 0, 1, 0));
}

void RichTextView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == caretTimer_.timerId()) {
        caretShown_ = !caretShown_;
        UpdateCaret();
    } else if (event->timerId() == autoScrollTimer_.timerId()) {
        AutoScroll();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void RichTextView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    RestartCaretBlink();
    // The whole view, because the selection's highlight depends on the focus as well as the caret.
    viewport()->update();
}

void RichTextView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    caretTimer_.stop();
    // The selection shows only while the view has the focus.
    viewport()->update();
}

// ---- Mouse, drag and drop ------------------------------------------------------------

void RichTextView::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // Kept for AutoScroll, which runs from a timer and has no mouse event to ask.
    lastMousePoint_ = point;
    if (event->button() == Qt::LeftButton) {
        const layout::Position position = PositionAtPoint(point);
        // Tested before the selection, so a press with Shift inside selected text moves the
        // selection's end and never begins a drag.
        if (event->modifiers() & Qt::ShiftModifier) {
            controller_->MoveCaret(position, true);
            selecting_ = true;
        } else if (HasSelection() && position >= SelectionStart() && position < SelectionEnd()) {
            // Perhaps the start of dragging the selection; a plain click places the caret on release.
            dragPending_ = true;
            dragStartPoint_ = point;
        } else {
            controller_->MoveCaret(position, false);
            selecting_ = true;
        }
        event->accept();
    } else if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        // The caret goes to the click first, so that the paste lands there and not at the caret's
        // old place.
        SetPosition(PositionAtPoint(point));
        InsertFromMimeData(QGuiApplication::clipboard()->mimeData(QClipboard::Selection));
        event->accept();
    } else {
        event->ignore();
    }
}

void RichTextView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    lastMousePoint_ = point;
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Until the pointer has gone the platform's drag distance, the move may still turn out to be a
    // click. Either way the selection is not extended.
    if (dragPending_) {
        if ((point - dragStartPoint_).manhattanLength() >= QApplication::startDragDistance())
            StartDrag();
        return;
    }
    if (!selecting_)
        return;
    // Outside the view the selection follows a scrolling timer, as the stock pane's does.
    if (point.y() < 0 || point.y() >= viewport()->height()) {
        // Not restarted while it runs: a steady stream of mouse moves would otherwise keep putting
        // off the next tick.
        if (!autoScrollTimer_.isActive())
            autoScrollTimer_.start(50, this);
    } else {
        autoScrollTimer_.stop();
    }
    controller_->MoveCaret(PositionAtPoint(point), true);
}

// Each tick scrolls by the pointer's distance outside the view, up to one view height, so moving
// further away scrolls faster. In a view 300 high, y = -20 scrolls up by 20 and y = 310 scrolls
// down by 11.
void RichTextView::AutoScroll()
{
    const int y = lastMousePoint_.y();
    const int height = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    if (y < 0)
        bar->setValue(bar->value() + std::max(-height, y));
    else if (y >= height)
        bar->setValue(bar->value() + std::min(height, y - height + 1));
    else {
        autoScrollTimer_.stop();
        return;
    }
    // The point is brought back inside the view, so the selection reaches the line that has just
    // scrolled in at the edge.
    controller_->MoveCaret(PositionAtPoint(QPoint(lastMousePoint_.x(), std::clamp(y, 0, height - 1))), true);
}

void RichTextView::mouseReleaseEvent(QMouseEvent* event)
{
    autoScrollTimer_.stop();
    if (event->button() == Qt::LeftButton) {
        // Still pending means the press inside the selection never became a drag, so it was a
        // click and drops the selection. StartDrag clears the flag, so a release after a drag does
        // not come in here.
        if (dragPending_)
            controller_->MoveCaret(PositionAtPoint(event->position().toPoint()), false);
        dragPending_ = false;
        selecting_ = false;
        controller_->OfferSelection();
    }
    event->accept();
}

void RichTextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    controller_->SelectWordAt(PositionAtPoint(event->position().toPoint()));
    // With both flags off, moving the mouse or letting go after the double click leaves the word
    // selected.
    dragPending_ = false;
    selecting_ = false;
    event->accept();
}

void RichTextView::StartDrag()
{
    // Cleared before exec, which returns only when the drag has ended and lets other events, this
    // view's own dropEvent among them, run meanwhile.
    dragPending_ = false;
    auto* drag = new QDrag(this);
    drag->setMimeData(CreateMimeDataFromSelection());
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // A move into this view was done by the drop itself; a move elsewhere takes the text away.
    if (action == Qt::MoveAction && drag->target() != viewport() && drag->target() != this)
        RemoveSelectedText();
}

void RichTextView::dragEnterEvent(QDragEnterEvent* event)
{
    if (CanInsertFromMimeData(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void RichTextView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!CanInsertFromMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    const layout::Position old = dropCaret_;
    dropCaret_ = PositionAtPoint(event->position().toPoint());
    // The whole view is repainted, which also removes the line at the old drop place, but only
    // when the position has changed, as move events come often.
    if (old != dropCaret_)
        viewport()->update();
    event->acceptProposedAction();
}

void RichTextView::dragLeaveEvent(QDragLeaveEvent* /*event*/)
{
    dropCaret_ = -1;
    viewport()->update();
}

void RichTextView::dropEvent(QDropEvent* event)
{
    dropCaret_ = -1;
    viewport()->update();
    const QMimeData* data = event->mimeData();
    if (!CanInsertFromMimeData(data)) {
        event->ignore();
        return;
    }
    const layout::Position position = PositionAtPoint(event->position().toPoint());
    const bool fromHere = event->source() == this || event->source() == viewport();
    // Both ends count as inside, since moving the text to its own edge changes nothing. With
    // IgnoreAction, the exec in StartDrag does not report a move, so the text is not removed there
    // either.
    if (fromHere && HasSelection() && position >= SelectionStart() && position <= SelectionEnd()) {
        // Dropped onto itself: nothing moves.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        return;
    }
    const QTextDocumentFragment fragment = FragmentFromMimeData(data);
    const bool move = fromHere && event->dropAction() == Qt::MoveAction && HasSelection();
    // Insertion and removal go to the controller in a single request, since position and the
    // selection's bounds all refer to the text as it is before either. The value -1 in movedFrom
    // and movedTo means a plain insertion.
    const auto [start, end] = *controller_->Replace({.from = position,
        .to = position,
        .text = QString(),
        .fragment = &fragment,
        .format = nullptr,
        .kind = layout::MergeKind::Other,
        .formatFrom = EditingController::FormatFrom::Caret,
        .movedFrom = move ? SelectionStart() : -1,
        .movedTo = move ? SelectionEnd() : -1});
    SetSelection(start, end);
    // The selection just set is painted only while the view has the focus.
    setFocus(Qt::MouseFocusReason);
    event->acceptProposedAction();
}

// ---- Context menu ------------------------------------------------------------------

QMenu* RichTextView::CreateStandardContextMenu()
{
    // What is enabled is decided now and not updated later, so a new menu is needed for each
    // showing. It is a child of the view, but a caller should delete it after use, as
    // contextMenuEvent arranges with WA_DeleteOnClose.
    auto* menu = new QMenu(this);
    const auto add = [&](const QString& text, const char* name, QKeySequence::StandardKey key, bool enabled,
                         void (RichTextView::*slot)()) {
        QAction* action = menu->addAction(text, this, slot);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        action->setEnabled(enabled);
    };
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    add(tr("&Undo"), "edit-undo", QKeySequence::Undo, contents_->CanUndo(), &RichTextView::Undo);
    add(tr("&Redo"), "edit-redo", QKeySequence::Redo, contents_->CanRedo(), &RichTextView::Redo);
    menu->addSeparator();
    add(tr("Cu&t"), "edit-cut", QKeySequence::Cut, HasSelection(), &RichTextView::Cut);
    add(tr("&Copy"), "edit-copy", QKeySequence::Copy, HasSelection(), &RichTextView::Copy);
    add(tr("&Paste"), "edit-paste", QKeySequence::Paste, CanInsertFromMimeData(clipboard), &RichTextView::Paste);
    add(tr("Delete"), "edit-delete", QKeySequence::UnknownKey, HasSelection(), &RichTextView::DeleteSelection);
    menu->addSeparator();
    add(tr("Select All"), "select-all", QKeySequence::SelectAll, TextLength() > 0, &RichTextView::SelectAll);
    return menu;
}

void RichTextView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // From the keyboard, the menu opens at the caret.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? viewport()->mapToGlobal(CaretRect().bottomLeft())
                                                                     : event->globalPos();
    menu->popup(at);
}

// ---- Input methods -------------------------------------------------------------------

void RichTextView::inputMethodEvent(QInputMethodEvent* event)
{
    const bool hadPreedit = !preedit_.isEmpty();
    preedit_ = event->preeditString();
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        // The replacement start counts from the selection's start, which is the caret when nothing
        // is selected. With the caret at 10, a start of -3 and a length of 3, the committed text
        // replaces 7 to 10. With a selection, the range runs to the selection's end and the length
        // is not used.
        const layout::Position from = std::max<layout::Position>(0, SelectionStart() + event->replacementStart());
        const layout::Position to = std::max(from, HasSelection() ? SelectionEnd() : from + event->replacementLength());
        controller_->Edit({.from = from,
            .to = to,
            .text = event->commitString(),
            .format = nullptr,
            .kind = layout::MergeKind::Insertion,
            .formatFrom = EditingController::FormatFrom::AfterRemoval});
    }
    // The preedit box reaches from the caret to the right by an unknown width, so the repaint goes
    // past the view's edge. hadPreedit covers text that has just been committed or cancelled and
    // must be cleared away.
    if (hadPreedit || !preedit_.isEmpty())
        viewport()->update(CaretRect().adjusted(-1, 0, viewport()->width(), 0));
    event->accept();
}

QVariant RichTextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The surrounding text is a window around the caret: a paragraph may hold millions of characters.
    constexpr layout::Position Surrounding = 256;
    const layout::Position position = Position();
    const auto [paragraphStart, paragraphEnd] = contents_->ParagraphAt(position);
    // The window also stops at the paragraph's ends. For a caret at 1000 in a paragraph from 100
    // to 5000 it runs from 744 to 1256, and the cursor position reported is 256. Cursor, anchor
    // and surrounding text must all count from this same windowStart.
    const layout::Position windowStart = std::max(paragraphStart, position - Surrounding);
    const layout::Position windowEnd = std::min(paragraphEnd, position + Surrounding);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return QRectF(CaretRect());
    case Qt::ImFont:
        return contents_->Font(CharFormatAt(position));
    case Qt::ImCursorPosition: // within the window: an int
        return int(position - windowStart);
    case Qt::ImAnchorPosition:
        // An anchor outside the window is reported at its nearer edge: for a window from 744 to
        // 1256, an anchor at 20 gives 0 and one at 3000 gives 512.
        return int(std::clamp(Anchor(), windowStart, windowEnd) - windowStart);
    case Qt::ImSurroundingText:
        return Text(windowStart, windowEnd);
    case Qt::ImCurrentSelection:
        return SelectedText();
    case Qt::ImAbsolutePosition:
        return QVariant::fromValue(position);
    case Qt::ImTextBeforeCursor:
        return Text(windowStart, position);
    case Qt::ImTextAfterCursor:
        return Text(position, windowEnd);
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImMaximumTextLength:
        // An invalid value means that there is no limit.
        return QVariant();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

} // namespace textview
