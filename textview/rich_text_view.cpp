// The view widget: geometry and scrolling, painting and repainting what an edit changed, the
// caret and the selection, the mouse, drag and drop, and input methods. Keys are
// key_handling.cpp's, edits editing.cpp's, caret moves text_moves.cpp's.

#include "textview/rich_text_view.h"

#include "layout/document_layout.h"
#include "layout/document_text.h"
#include "textview/accessible_text.h"
#include "textview/text_moves.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cmath>
#include <optional>

namespace textview {

RichTextView::RichTextView(QWidget* parent) : QAbstractScrollArea(parent), document_(new QTextDocument(this))
{
    document_->setDefaultFont(font());
    Init();
}

RichTextView::RichTextView(QTextDocument* document, QWidget* parent) : QAbstractScrollArea(parent), document_(document)
{
    Init();
}

RichTextView::~RichTextView() = default;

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
    QTextOption option = document_->defaultTextOption();
    if (option.textDirection() == Qt::LayoutDirectionAuto) {
        option.setTextDirection(layoutDirection());
        document_->setDefaultTextOption(option);
    }
    layout_ = std::make_unique<layout::DocumentLayout>(
        document_, std::max<qreal>(1, viewport()->width() - 2 * Margin()), viewport());
    // The caret and the undo records follow the document's changes; what to repaint follows
    // the layout's, whichever of the two hears of an edit first.
    connect(document_, &QTextDocument::contentsChange, this, &RichTextView::OnContentsChange);
    connect(layout_.get(), &layout::DocumentLayout::Changed, this, &RichTextView::OnLayoutChanged);
    UpdateScrollRange();
}

qreal RichTextView::Margin() const
{
    return document_->documentMargin();
}

QPointF RichTextView::Origin() const
{
    return {Margin(), Margin() - verticalScrollBar()->value()};
}

int RichTextView::TextLength() const
{
    return document_->characterCount() - 1;
}

QString RichTextView::Text(int from, int to) const
{
    return layout::ReadText(*document_, std::clamp(from, 0, TextLength()), std::clamp(to, 0, TextLength()));
}

QTextCharFormat RichTextView::CharFormatAt(int position) const
{
    const QTextBlock block = document_->findBlock(position);
    // As the stock cursor: the format of the character before, or of the first one at the
    // start of a paragraph; an empty paragraph's own character format.
    const int at = position == block.position() ? position : position - 1;
    if (block.length() > 1) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.contains(at))
                return fragment.charFormat();
        }
    }
    return block.charFormat();
}

void RichTextView::SetSelection(int anchor, int position)
{
    const int oldPosition = position_;
    const int oldAnchor = anchor_;
    position_ = std::clamp(position, 0, TextLength());
    anchor_ = std::clamp(anchor, 0, TextLength());
    // A caret placed anew forgets the column a run of Up and Down keeps, as the stock pane's does.
    columnX_ = -1;
    NotifyCaretAndSelection(oldPosition, oldAnchor);
}

void RichTextView::NotifyCaretAndSelection(int oldPosition, int oldAnchor)
{
    if (oldPosition == position_ && oldAnchor == anchor_)
        return;
    const bool hadSelection = oldPosition != oldAnchor;
    if (hadSelection || HasSelection()) {
        UpdateSelectionArea(std::min(oldPosition, oldAnchor), std::max(oldPosition, oldAnchor));
        UpdateSelectionArea(SelectionStart(), SelectionEnd());
    }
    // The old caret's place: repaint the line it stood on.
    if (oldPosition <= TextLength()) {
        const int index = layout_->LineIndexForPosition(oldPosition);
        const layout::DocumentLayout::Line line = layout_->LineAt(index);
        viewport()->update(QRectF(0, Origin().y() + line.top, viewport()->width(), line.height).toAlignedRect());
    }
    RestartCaretBlink();
    UpdateCaret();
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent caretEvent(this, position_);
        QAccessible::updateAccessibility(&caretEvent);
        if (hadSelection || HasSelection()) {
            QAccessibleTextSelectionEvent selectionEvent(this, SelectionStart(), SelectionEnd());
            QAccessible::updateAccessibility(&selectionEvent);
        }
    }
    emit CursorPositionChanged();
    if (hadSelection || HasSelection())
        emit SelectionChanged();
}

void RichTextView::UpdateSelectionArea(int from, int to)
{
    if (from >= to)
        return;
    const layout::DocumentLayout::Line first = layout_->LineAt(layout_->LineIndexForPosition(from));
    const layout::DocumentLayout::Line last = layout_->LineAt(layout_->LineIndexForPosition(to));
    const qreal top = Origin().y() + first.top;
    const qreal bottom = Origin().y() + last.top + last.height;
    const qreal clippedTop = std::max<qreal>(top, -1);
    const qreal clippedBottom = std::min<qreal>(bottom, viewport()->height() + 1);
    if (clippedTop < clippedBottom)
        viewport()->update(QRectF(0, clippedTop, viewport()->width(), clippedBottom - clippedTop).toAlignedRect());
}

QRectF RichTextView::CharacterRect(int position) const
{
    const layout::DocumentLayout::Line line = layout_->LineAt(layout_->LineIndexForPosition(position));
    auto [x, right] = layout_->CharacterEdges(position);
    if (right <= x) // a paragraph's end or a wrap: a narrow box after the last character
        right = x + 1;
    return QRectF(Origin().x() + x, Origin().y() + line.top, right - x, line.height);
}

const QRectF& RichTextView::CaretBoxInText() const
{
    // Kept until the caret or the lines change: finding x shapes the caret's line.
    if (caretBox_.position != position_ || caretBox_.layoutChanges != layoutChanges_) {
        const layout::DocumentLayout::Line line = layout_->LineAt(layout_->LineIndexForPosition(position_));
        caretBox_ = {position_, layoutChanges_, QRectF(layout_->XForPosition(position_), line.top, 1, line.height)};
    }
    return caretBox_.box;
}

QRect RichTextView::CaretRect() const
{
    return CaretBoxInText().translated(Origin()).toAlignedRect();
}

int RichTextView::PositionAtPoint(const QPoint& point) const
{
    const QPointF origin = Origin();
    const qreal height = layout_->Height();
    const qreal y = std::clamp<qreal>(point.y() - origin.y(), 0, std::max<qreal>(0, height - 0.5));
    return textview::PositionOnLine(*document_, *layout_, layout_->LineIndexAtY(y), point.x() - origin.x());
}

void RichTextView::EnsureCaretVisible()
{
    const layout::DocumentLayout::Line line = layout_->LineAt(layout_->LineIndexForPosition(position_));
    QScrollBar* bar = verticalScrollBar();
    const qreal top = line.top + Margin();
    const qreal bottom = top + line.height;
    const int height = viewport()->height();
    if (top < bar->value())
        bar->setValue(int(std::floor(top)));
    else if (bottom > bar->value() + height)
        bar->setValue(int(std::ceil(bottom)) - height);
}

void RichTextView::UpdateScrollRange()
{
    QScrollBar* bar = verticalScrollBar();
    const int contentHeight = int(std::ceil(layout_->Height() + 2 * Margin()));
    bar->setRange(0, std::max(0, contentHeight - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(QFontMetrics(document_->defaultFont()).height());
}

void RichTextView::UpdateLayoutWidth()
{
    layout_->SetWidth(std::max<qreal>(1, viewport()->width() - 2 * Margin()));
}

void RichTextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateLayoutWidth();
    UpdateScrollRange();
}

void RichTextView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        document_->setDefaultFont(font());
        layout_->Relayout();
    }
}

void RichTextView::OnContentsChange(int from, int removed, int added)
{
    ShiftOffer(from, removed, added);
    NoteChangeForUndo(from, removed, added);
    const auto adjust = [&](int p) {
        if (p < from)
            return p;
        if (p >= from + removed)
            return p + added - removed;
        return removed == added ? p : from + added;
    };
    const int oldPosition = position_;
    const int oldAnchor = anchor_;
    position_ = std::clamp(adjust(position_), 0, TextLength());
    anchor_ = std::clamp(adjust(anchor_), 0, TextLength());
    if (caretFollowsChange_) {
        position_ = anchor_ = std::clamp(from + added, 0, TextLength());
        caretFollowsChange_ = false;
    }
    columnX_ = -1;

    if (QAccessible::isActive())
        textview::NotifyAccessibleTextChange(this, *document_, from, removed, added);
    // Caret and selection signals wait until the layout knows the new lines.
    if (oldPosition != position_ || oldAnchor != anchor_) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                emit CursorPositionChanged();
                emit SelectionChanged();
            },
            Qt::QueuedConnection);
    }
}

void RichTextView::OnLayoutChanged(const layout::LayoutChange& change)
{
    ++layoutChanges_;
    UpdateScrollRange();
    // Repaint the lines the layout replaced; below them, the lines are the old ones, in the same
    // place unless the height changed, when everything down to the view's bottom moved.
    qreal bottom = change.top;
    const qreal originY = Origin().y();
    if (change.heightChange != 0) {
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
    const qreal top = std::max<qreal>(originY + change.top, 0);
    bottom = std::min<qreal>(originY + bottom, viewport()->height());
    if (top < bottom)
        viewport()->update(QRectF(0, top, viewport()->width(), bottom - top).toAlignedRect());
    UpdateCaret();
}

void RichTextView::scrollContentsBy(int dx, int dy)
{
    viewport()->scroll(dx, dy);
}

void RichTextView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    const QPointF origin = Origin();
    QList<QTextLayout::FormatRange> selections;
    if (HasSelection() && hasFocus()) {
        QTextCharFormat format;
        format.setBackground(palette().brush(QPalette::Highlight));
        format.setForeground(palette().brush(QPalette::HighlightedText));
        selections.append({SelectionStart(), SelectionEnd() - SelectionStart(), format});
    }
    painter.setPen(palette().color(QPalette::Text));
    const int first = layout_->LineIndexAtY(area.top() - origin.y());
    const int last = layout_->LineIndexAtY(area.bottom() - origin.y());
    for (int i = first; i <= last; ++i) {
        const layout::DocumentLayout::Line line = layout_->LineAt(i);
        layout_->DrawLine(painter, line, QPointF(origin.x(), origin.y() + line.top), selections);
        // A selected paragraph end shows as a small selected box, as the stock pane shows it.
        if (!selections.isEmpty()) {
            const QTextBlock block = document_->findBlockByNumber(line.block);
            const int separator = block.position() + block.length() - 1;
            if (line.position + line.length == separator && separator >= SelectionStart() && separator < SelectionEnd()
                && block.next().isValid()) {
                const qreal x = layout_->XForPosition(separator);
                painter.fillRect(QRectF(origin.x() + x, origin.y() + line.top, QFontMetricsF(font()).averageCharWidth(),
                                     line.height),
                    palette().brush(QPalette::Highlight));
            }
        }
    }
    if (hasFocus() && (caretShown_ || !preedit_.isEmpty())) {
        const QRect caret = CaretRect();
        if (!preedit_.isEmpty()) {
            QFont preeditFont = CharFormatAt(position_).font();
            preeditFont.setUnderline(true);
            const QFontMetrics metrics(preeditFont);
            const QRect box(caret.left(), caret.top(), metrics.horizontalAdvance(preedit_) + 1, caret.height());
            painter.fillRect(box, palette().brush(QPalette::Base));
            painter.setFont(preeditFont);
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, preedit_);
        } else if (caret.intersects(area)) {
            painter.fillRect(caret, palette().color(QPalette::Text));
        }
    }
    if (dropCaret_ >= 0) {
        const layout::DocumentLayout::Line line = layout_->LineAt(layout_->LineIndexForPosition(dropCaret_));
        painter.fillRect(QRectF(origin.x() + layout_->XForPosition(dropCaret_), origin.y() + line.top, 1, line.height),
            palette().color(QPalette::Text));
    }
}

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
    viewport()->update();
}

void RichTextView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    caretTimer_.stop();
    // The selection shows only while the view has the focus.
    viewport()->update();
}

std::optional<int> RichTextView::VerticalMove(int lines, qreal dy)
{
    // Up, Down and the page keys keep the x where a run of them started: the caret's, exactly
    // (a whole pixel could be the far edge of the character).
    const int index = layout_->LineIndexForPosition(position_);
    if ((lines < 0 || dy < 0) && index == 0)
        return std::nullopt;
    if ((lines > 0 || dy > 0) && index == layout_->LineCount() - 1)
        return std::nullopt;
    const QRectF& caret = CaretBoxInText();
    if (columnX_ < 0)
        columnX_ = caret.left();
    if (lines != 0)
        return textview::PositionOnLine(
            *document_, *layout_, std::clamp(index + lines, 0, layout_->LineCount() - 1), columnX_);
    const qreal from = layout_->LineAt(index).top;
    const int step = dy > 0 ? 1 : -1;
    int target = index + step;
    while (target + step >= 0 && target + step < layout_->LineCount()
           && std::abs(layout_->LineAt(target).top - from) < std::abs(dy))
        target += step;
    return textview::PositionOnLine(*document_, *layout_, target, columnX_);
}

void RichTextView::MoveCaret(int position, bool keepAnchor, bool keepColumn)
{
    const qreal kept = keepColumn ? columnX_ : -1;
    SetSelection(keepAnchor ? anchor_ : position, position);
    columnX_ = kept;
    EnsureCaretVisible();
}

void RichTextView::SelectWordAt(int position)
{
    const auto [start, end] = textview::WordAt(*document_, position);
    SetSelection(start, end);
}

// ---- Mouse, drag and drop ------------------------------------------------------------

void RichTextView::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    lastMousePoint_ = point;
    if (event->button() == Qt::LeftButton) {
        const int position = PositionAtPoint(point);
        if (event->modifiers() & Qt::ShiftModifier) {
            MoveCaret(position, true);
            selecting_ = true;
        } else if (HasSelection() && position >= SelectionStart() && position < SelectionEnd()) {
            // Perhaps the start of dragging the selection; a plain click places the caret on release.
            dragPending_ = true;
            dragStartPoint_ = point;
        } else {
            MoveCaret(position, false);
            selecting_ = true;
        }
        event->accept();
    } else if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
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
    if (dragPending_) {
        if ((point - dragStartPoint_).manhattanLength() >= QApplication::startDragDistance())
            StartDrag();
        return;
    }
    if (!selecting_)
        return;
    // Outside the view the selection follows a scrolling timer, as the stock pane's does.
    if (point.y() < 0 || point.y() >= viewport()->height()) {
        if (!autoScrollTimer_.isActive())
            autoScrollTimer_.start(50, this);
    } else {
        autoScrollTimer_.stop();
    }
    MoveCaret(PositionAtPoint(point), true);
}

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
    MoveCaret(PositionAtPoint(QPoint(lastMousePoint_.x(), std::clamp(y, 0, height - 1))), true);
}

void RichTextView::mouseReleaseEvent(QMouseEvent* event)
{
    autoScrollTimer_.stop();
    if (event->button() == Qt::LeftButton) {
        if (dragPending_)
            MoveCaret(PositionAtPoint(event->position().toPoint()), false);
        dragPending_ = false;
        selecting_ = false;
        OfferSelection();
    }
    event->accept();
}

void RichTextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    SelectWordAt(PositionAtPoint(event->position().toPoint()));
    dragPending_ = false;
    selecting_ = false;
    event->accept();
}

void RichTextView::StartDrag()
{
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
    const int old = dropCaret_;
    dropCaret_ = PositionAtPoint(event->position().toPoint());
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
    const int position = PositionAtPoint(event->position().toPoint());
    const bool fromHere = event->source() == this || event->source() == viewport();
    if (fromHere && HasSelection() && position >= SelectionStart() && position <= SelectionEnd()) {
        // Dropped onto itself: nothing moves.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        return;
    }
    const QTextDocumentFragment fragment = FragmentFromMimeData(data);
    const bool move = fromHere && event->dropAction() == Qt::MoveAction && HasSelection();
    const auto [start, end] = *Replace({.from = position,
        .to = position,
        .text = QString(),
        .fragment = &fragment,
        .format = nullptr,
        .kind = EditKind::Other,
        .formatFrom = FormatFrom::Caret,
        .movedFrom = move ? SelectionStart() : -1,
        .movedTo = move ? SelectionEnd() : -1});
    SetSelection(start, end);
    setFocus(Qt::MouseFocusReason);
    event->acceptProposedAction();
}

// ---- Input methods -------------------------------------------------------------------

void RichTextView::inputMethodEvent(QInputMethodEvent* event)
{
    const bool hadPreedit = !preedit_.isEmpty();
    preedit_ = event->preeditString();
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        const int from = std::max(0, SelectionStart() + event->replacementStart());
        const int to = std::max(from, HasSelection() ? SelectionEnd() : from + event->replacementLength());
        Edit(from, to, event->commitString(), nullptr, EditKind::Insertion, FormatFrom::AfterRemoval);
    }
    if (hadPreedit || !preedit_.isEmpty())
        viewport()->update(CaretRect().adjusted(-1, 0, viewport()->width(), 0));
    event->accept();
}

QVariant RichTextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The surrounding text is a window around the caret: a paragraph may hold millions of characters.
    constexpr int Surrounding = 256;
    const QTextBlock block = document_->findBlock(position_);
    const int windowStart = std::max(block.position(), position_ - Surrounding);
    const int windowEnd = std::min(block.position() + block.length() - 1, position_ + Surrounding);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return QRectF(CaretRect());
    case Qt::ImFont:
        return CharFormatAt(position_).font();
    case Qt::ImCursorPosition:
        return position_ - windowStart;
    case Qt::ImAnchorPosition:
        return std::clamp(anchor_, windowStart, windowEnd) - windowStart;
    case Qt::ImSurroundingText:
        return Text(windowStart, windowEnd);
    case Qt::ImCurrentSelection:
        return SelectedText();
    case Qt::ImAbsolutePosition:
        return position_;
    case Qt::ImTextBeforeCursor:
        return Text(windowStart, position_);
    case Qt::ImTextAfterCursor:
        return Text(position_, windowEnd);
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImMaximumTextLength:
        return QVariant();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

} // namespace textview
