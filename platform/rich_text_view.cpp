#include "rich_text_view.h"

#include "layout/document_layout.h"
#include "layout/document_text.h"
#include "layout/null_document_layout.h"
#include "rich_text_view_accessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <span>

namespace {

// The selection as offered for a middle-click paste: its data are made by the view when first
// asked for (or when the view settles the offer before a change), or left empty when the text
// it stood for changed before that.
class OfferedSelection : public QMimeData {
public:
    OfferedSelection(std::function<QMimeData*(int, int)> make, int from, int to)
        : make_(std::move(make)), from_(from), to_(to)
    {
    }

    void Make()
    {
        if (!make_)
            return;
        const std::unique_ptr<QMimeData> made(make_(from_, to_));
        make_ = nullptr;
        for (const QString& format : made->formats())
            setData(format, made->data(format));
    }

    // A change the view did not settle the offer before: text before the offered range moves
    // it, text changed inside it leaves nothing to offer.
    void TextChanged(int from, int removed, int added)
    {
        if (!make_ || from >= to_)
            return;
        if (from + removed <= from_) {
            from_ += added - removed;
            to_ += added - removed;
            return;
        }
        make_ = nullptr;
    }

    QStringList formats() const override
    {
        if (make_)
            return {QStringLiteral("text/html"), QStringLiteral("text/plain")};
        return QMimeData::formats();
    }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        const_cast<OfferedSelection*>(this)->Make();
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    std::function<QMimeData*(int, int)> make_;
    int from_;
    int to_;
};

using layout::ReadText;

// Around a position, this many characters decide a character's or a word's boundary.
constexpr int BoundaryWindow = 64;
// The most seams (where edits left the document's store discontinuous) a view keeps.
constexpr std::size_t MaxSeams = 4096;

// Reads a document's characters through a small window that follows the reader.
class CharReader {
public:
    explicit CharReader(const QTextDocument& document) : document_(document), end_(document.characterCount()) {}

    QChar At(int position)
    {
        if (position < start_ || position >= start_ + int(text_.size())) {
            start_ = std::max(0, position - 256);
            text_ = ReadText(document_, start_, std::min(end_, position + 1024));
        }
        return text_.at(position - start_);
    }

private:
    const QTextDocument& document_;
    int end_;
    int start_ = 0;
    QString text_;
};

enum class CharClass { Space, Separator, Word };

// Words as QTextEdit finds them: blanks (QChar::isSpace) between words, runs of ASCII
// punctuation other than '_' as words of their own, and every other character (letters,
// digits, marks, symbols such as the euro sign, emoji, zero-width spaces) part of a word.
CharClass ClassOf(QChar c)
{
    if (c.isSpace())
        return CharClass::Space;
    const char16_t u = c.unicode();
    const bool punctuation = (u >= u'!' && u <= u'/') || (u >= u':' && u <= u'@') || (u >= u'[' && u <= u'^')
                          || u == u'`' || (u >= u'{' && u <= u'~');
    return punctuation ? CharClass::Separator : CharClass::Word;
}

// Copies a range of a document, with its character and paragraph formats, into an empty one.
void CopyRange(const QTextDocument& source, int from, int to, QTextDocument& target)
{
    target.setDefaultFont(source.defaultFont());
    target.setDocumentLayout(new layout::NullDocumentLayout(&target));
    QTextCursor cursor(&target);
    // Inside an edit block the cursor never lays out the paragraph it stands in.
    cursor.beginEditBlock();
    bool first = true;
    // A range that ends where a paragraph starts holds the break before it: that paragraph
    // is copied too, empty, so that the break is.
    for (QTextBlock block = source.findBlock(from); block.isValid() && block.position() <= to; block = block.next()) {
        if (first)
            cursor.setBlockFormat(block.blockFormat());
        else
            cursor.insertBlock(block.blockFormat(), block.charFormat());
        first = false;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = std::max(fragment.position(), from);
            const int end = std::min(fragment.position() + fragment.length(), to);
            if (start < end)
                cursor.insertText(ReadText(source, start, end), fragment.charFormat());
        }
        if (block.position() + block.length() - 1 >= to)
            break;
    }
    cursor.endEditBlock();
}

bool IsPrintable(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace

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
    InstallRichTextViewAccessibleFactory();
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
    // Connected before the layout exists, so that this view sees each change while the
    // layout still holds the old lines (slots run in the order they were connected).
    connect(document_, &QTextDocument::contentsChange, this, &RichTextView::OnContentsChange);
    layout_ = std::make_unique<layout::DocumentLayout>(
        document_, std::max<qreal>(1, viewport()->width() - 2 * Margin()), viewport());
    connect(layout_.get(), &layout::DocumentLayout::Changed, this, &RichTextView::OnLayoutChanged);
    blockCount_ = document_->blockCount();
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
    return ReadText(*document_, std::clamp(from, 0, TextLength()), std::clamp(to, 0, TextLength()));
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
    return PositionOnLine(layout_->LineIndexAtY(y), point.x() - origin.x());
}

int RichTextView::PositionOnLine(int index, qreal x) const
{
    const layout::DocumentLayout::Line line = layout_->LineAt(index);
    const int position = layout_->PositionAt(QPointF(x, line.top));
    const int end = LineEndPosition(line.position);
    // A line separator always keeps the caret before it.
    if (position > end && document_->characterAt(end) == QChar::LineSeparator)
        return end;
    // At or past the end of a wrapped line's text (its trailing blanks left out; x 0 is the
    // line's start even where the text has no width, a lone combining mark), the caret
    // stays on that line, before its last character whatever that is (a blank, a hyphen, an
    // ideograph), as QTextLine::xToCursor puts it; over the right half of a last character
    // that is not a blank it goes to the next line's start.
    const int lineEnd = line.position + line.length;
    if (index + 1 < layout_->LineCount() && layout_->LineAt(index + 1).block == line.block && line.length > 0) {
        int textEnd = lineEnd;
        while (textEnd > line.position && document_->characterAt(textEnd - 1) == QLatin1Char(' '))
            --textEnd;
        const std::unique_ptr<QTextLayout> shaped = layout_->ShapeLine(line);
        if (shaped->lineCount() > 0) {
            const QTextLine text = shaped->lineAt(0);
            // A last glyph's overhang counts as text, as it does for QTextLine.
            qreal textWidth = text.cursorToX(textEnd - line.position);
            if (textEnd == lineEnd)
                textWidth = std::max(textWidth, text.naturalTextWidth());
            if (x > 0 && x >= textWidth)
                return PreviousCursorPosition(lineEnd);
        }
        return position;
    }
    // At or past the right edge of a paragraph's last character, its end.
    // (A character without width, such as a lone combining mark, keeps what xToCursor found.)
    const QTextBlock block = document_->findBlockByNumber(line.block);
    if (position < end && end == block.position() + block.length() - 1 && end > line.position) {
        const auto [left, right] = layout_->CharacterEdges(end - 1);
        if (right > left && x >= right)
            return end;
    }
    return position;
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

std::vector<RichTextView::ViewLine> RichTextView::LinesInView() const
{
    std::vector<ViewLine> lines;
    const qreal top = verticalScrollBar()->value() - Margin();
    const int first = layout_->LineIndexAtY(top);
    const int last = layout_->LineIndexAtY(top + viewport()->height());
    for (int i = first; i <= last; ++i) {
        const layout::DocumentLayout::Line line = layout_->LineAt(i);
        const int blockStart = document_->findBlockByNumber(line.block).position();
        lines.push_back({line.block, line.position - blockStart, line.length, line.top, line.height});
    }
    return lines;
}

void RichTextView::OnContentsChange(int from, int removed, int added)
{
    ++changesSeen_;
    if (offered_)
        static_cast<OfferedSelection*>(offered_.data())->TextChanged(from, removed, added);
    if (!ownChange_) {
        undoTail_ = {};
        undoTails_.clear();
    }
    if (!caretFollowsChange_ && removed != added)
        appended_ += added;
    UpdateSeams(from, removed, added);
    // The layout has not seen this change yet: remember the lines in view to compare.
    if (changePending_)
        viewport()->update();
    // The layout's old lines name their paragraphs by number, and read positions from the
    // changed document: comparable only while the paragraph count stays the same.
    if (document_->blockCount() == blockCount_)
        linesBeforeChange_ = LinesInView();
    else
        linesBeforeChange_.clear();
    changeFrom_ = from;
    changeRemoved_ = removed;
    changeAdded_ = added;
    changePending_ = true;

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
        NotifyAccessibleTextChange(this, from, removed, added);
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

void RichTextView::OnLayoutChanged(const layout::LayoutChange& /*change*/)
{
    ++layoutChanges_;
    blockCount_ = document_->blockCount();
    UpdateScrollRange();
    if (!changePending_ || linesBeforeChange_.empty()) {
        changePending_ = false;
        viewport()->update();
        return;
    }
    changePending_ = false;
    const QTextBlock changed = document_->findBlock(changeFrom_);
    if (changed != document_->findBlock(changeFrom_ + changeAdded_)) {
        viewport()->update();
        linesBeforeChange_.clear();
        return;
    }
    // In the changed paragraph, offsets after the change moved by what it added.
    const int block = changed.blockNumber();
    const int from = changeFrom_ - changed.position();
    const int removed = changeRemoved_;
    const int added = changeAdded_;
    const auto mapOld = [&](const ViewLine& line) {
        if (line.block != block || line.start < from)
            return line.start;
        if (line.start >= from + removed)
            return line.start + added - removed;
        return -1;
    };
    // Repaint only the lines in view whose text or place the change touched.
    const qreal originY = Origin().y();
    std::size_t old = 0;
    qreal bottom = 0;
    for (const ViewLine& line : LinesInView()) {
        while (old < linesBeforeChange_.size() && linesBeforeChange_[old].top < line.top)
            ++old;
        bool same = old < linesBeforeChange_.size();
        if (same) {
            const ViewLine& before = linesBeforeChange_[old];
            same = before.block == line.block && before.top == line.top && before.height == line.height
                && before.length == line.length && mapOld(before) == line.start
                && (line.block != block || line.start + line.length < from || line.start > from + added);
        }
        if (!same)
            viewport()->update(QRectF(0, originY + line.top, viewport()->width(), line.height).toAlignedRect());
        bottom = line.top + line.height;
    }
    if (!linesBeforeChange_.empty()) {
        const ViewLine& lastBefore = linesBeforeChange_.back();
        if (lastBefore.top + lastBefore.height > bottom)
            viewport()->update(
                QRectF(0, originY + bottom, viewport()->width(), lastBefore.top + lastBefore.height - bottom)
                    .toAlignedRect());
    }
    linesBeforeChange_.clear();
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

// ---- Editing -------------------------------------------------------------------------

void RichTextView::Edit(
    int from, int to, const QString& text, const QTextCharFormat* format, EditKind kind, FormatFrom formatFrom)
{
    SettleOffer();
    from = std::clamp(from, 0, TextLength());
    to = std::clamp(to, 0, TextLength());
    if (from > to)
        std::swap(from, to);
    // Nothing to remove and nothing to insert (a word deletion at the text's end) changes
    // nothing: typing on still joins the insertion before it.
    if (from == to && text.isEmpty()) {
        columnX_ = -1;
        return;
    }
    if (kind == EditKind::Typing && from != to)
        kind = EditKind::Insertion;
    // As the stock editor: typed text takes the format at the caret (either end of the selection).
    QTextCharFormat insertFormat = format != nullptr ? *format : CharFormatAt(std::clamp(position_, from, to));
    // One undo step takes what the stock editor's document would merge into one: typing
    // after an insertion that ends where it starts (and nothing stored in between), a
    // removal beside a removal of text stored next to it.
    const bool tailHolds = undoTail_.undoSteps == document_->availableUndoSteps() && undoTail_.changes == changesSeen_;
    UndoTail tail;
    bool join = false;
    if (kind == EditKind::Typing || kind == EditKind::Insertion) {
        join = kind == EditKind::Typing && tailHolds && undoTail_.kind == UndoTail::Kind::Insertion
            && undoTail_.position == from && undoTail_.appended == appended_ && undoTail_.format == insertFormat;
        tail.kind = UndoTail::Kind::Insertion;
    } else if ((kind == EditKind::Backspace || kind == EditKind::Delete) && text.isEmpty() && from < to
               && document_->findBlock(from) == document_->findBlock(to)) {
        tail.kind = UndoTail::Kind::Removal;
        tail.position = from;
        tail.storedWithBefore = from > 0 && StoredTogether(from - 1);
        tail.storedWithAfter = StoredTogether(to - 1);
        if (tailHolds && undoTail_.kind == UndoTail::Kind::Removal) {
            if (to == undoTail_.position && undoTail_.storedWithBefore) {
                join = true;
                tail.storedWithAfter = undoTail_.storedWithAfter;
            } else if (from == undoTail_.position && undoTail_.storedWithAfter) {
                join = true;
                tail.storedWithBefore = undoTail_.storedWithBefore;
            }
        }
    }
    // A text with more characters than the view has pixels cannot fit (a character is at
    // least a pixel wide and a line a pixel high): the vertical scroll bar will appear. Shown
    // first, the text is laid out once, at its final width, not a second time when the bar
    // takes its room.
    const bool scrollBarAhead = verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded
                             && !verticalScrollBar()->isVisibleTo(this)
                             && text.size() > qsizetype(viewport()->width()) * viewport()->height();
    if (scrollBarAhead)
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A Compute's result line is laid out from this string, not copied back out of the
    // document. The document reports the edit when the edit block ends.
    const std::optional<layout::DocumentLayout::InsertionHint> hint
        = text.isEmpty() ? std::nullopt
                         : std::make_optional<layout::DocumentLayout::InsertionHint>(*layout_, from, text);
    ownChange_ = true;
    continuesInsertion_ = join && kind == EditKind::Typing;
    const long appendedBefore = appended_;
    QTextCursor cursor(document_);
    if (join)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    if (text.isEmpty()) {
        cursor.removeSelectedText();
    } else {
        if (format == nullptr && formatFrom == FormatFrom::AfterRemoval && from != to) {
            cursor.removeSelectedText();
            insertFormat = CharFormatAt(from);
        }
        cursor.insertText(text, insertFormat);
    }
    const int end = cursor.position();
    cursor.endEditBlock();
    ownChange_ = false;
    continuesInsertion_ = false;
    // Text that replaces as many characters reads as a change of formats, yet was added to
    // the document's store all the same: nothing typed before it may join what follows.
    if (!text.isEmpty() && appended_ == appendedBefore)
        appended_ += text.size();
    if (scrollBarAhead)
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // An insertion that ends a paragraph ends with a new paragraph, which typing never joins;
    // nor does it join one that breaks a paragraph anywhere: the document stores a second
    // character for each break, so that what follows is no longer stored next to the text.
    // (Only typing and insertions are read: a Compute's long text is not read again.)
    const auto breaks = [&text] {
        return std::any_of(text.begin(), text.end(),
            [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator; });
    };
    if (tail.kind == UndoTail::Kind::Insertion && document_->findBlock(end).position() != end && !breaks()) {
        tail.position = end;
        tail.format = insertFormat;
        tail.appended = appended_;
    } else if (tail.kind == UndoTail::Kind::Insertion) {
        tail.kind = UndoTail::Kind::None;
    }
    SetUndoTail(tail);
    columnX_ = -1;
    SetSelection(end, end);
    EnsureCaretVisible();
}

void RichTextView::SetUndoTail(UndoTail tail)
{
    tail.undoSteps = document_->availableUndoSteps();
    tail.changes = changesSeen_;
    undoTail_ = tail;
    undoTails_.resize(std::size_t(tail.undoSteps) + 1);
    undoTails_.back() = tail;
}

void RichTextView::UpdateSeams(int from, int removed, int added)
{
    std::vector<int> seams;
    seams.reserve(seams_.size() + 2);
    const auto add = [&](int seam) {
        if (seams.empty() || seams.back() < seam)
            seams.push_back(seam);
    };
    // An insertion (other than typing on from the last one) and the join a removal leaves
    // are seams; undo and redo put back what was stored before.
    const bool seamAtFrom = !caretFollowsChange_ && !continuesInsertion_ && (removed > 0 || added > 0);
    const bool seamAfter = !caretFollowsChange_ && added > 0;
    bool placed = false;
    for (int seam : seams_) {
        if (seam >= from && !placed) {
            if (seamAtFrom)
                add(from);
            if (seamAfter)
                add(from + added);
            placed = true;
        }
        // A seam at from is decided again: the characters around it are no longer neighbours.
        if (seam < from)
            add(seam);
        else if (seam > from && seam >= from + removed)
            add(seam + added - removed);
    }
    if (!placed) {
        if (seamAtFrom)
            add(from);
        if (seamAfter)
            add(from + added);
    }
    // Only seams near recent edits ever matter; a long session forgets them rather than
    // copying ever more of them on every change (removals then merge a little more freely).
    if (seams.size() > MaxSeams)
        seams.clear();
    seams_ = std::move(seams);
}

bool RichTextView::StoredTogether(int position) const
{
    if (std::binary_search(seams_.begin(), seams_.end(), position + 1))
        return false;
    const QTextBlock block = document_->findBlock(position);
    if (position + 1 >= block.position() + block.length() - 1)
        return false;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.contains(position))
            return fragment.contains(position + 1);
    }
    return false;
}

void RichTextView::InsertText(const QString& text, const QTextCharFormat& format)
{
    Edit(SelectionStart(), SelectionEnd(), text, &format, EditKind::Other);
}

void RichTextView::InsertFragment(const QTextDocumentFragment& fragment)
{
    SettleOffer();
    QTextCursor cursor(document_);
    cursor.beginEditBlock();
    cursor.setPosition(SelectionStart());
    cursor.setPosition(SelectionEnd(), QTextCursor::KeepAnchor);
    const int start = cursor.selectionStart();
    ownChange_ = true;
    const long appendedBefore = appended_;
    cursor.insertFragment(fragment);
    const int end = cursor.position();
    cursor.endEditBlock();
    ownChange_ = false;
    if (end > start && appended_ == appendedBefore)
        appended_ += end - start;
    // Typing on from pasted text joins its undo step, unless the paste ended a paragraph.
    UndoTail tail;
    if (end > start && document_->findBlock(end).position() != end) {
        tail.kind = UndoTail::Kind::Insertion;
        tail.position = end;
        tail.format = CharFormatAt(end);
        tail.appended = appended_;
    }
    SetUndoTail(tail);
    SetSelection(end, end);
    EnsureCaretVisible();
}

void RichTextView::RemoveSelectedText()
{
    if (HasSelection())
        Edit(SelectionStart(), SelectionEnd(), QString(), nullptr, EditKind::Other);
}

void RichTextView::Undo()
{
    SettleOffer();
    caretFollowsChange_ = true;
    ownChange_ = true;
    document_->undo();
    ownChange_ = false;
    caretFollowsChange_ = false;
    RecallUndoTail();
    EnsureCaretVisible();
}

void RichTextView::Redo()
{
    SettleOffer();
    caretFollowsChange_ = true;
    ownChange_ = true;
    document_->redo();
    ownChange_ = false;
    caretFollowsChange_ = false;
    RecallUndoTail();
    EnsureCaretVisible();
}

void RichTextView::RecallUndoTail()
{
    // Back at an undo step this view made: later typing may join it as before.
    const int steps = document_->availableUndoSteps();
    undoTail_ = std::size_t(steps) < undoTails_.size() ? undoTails_[std::size_t(steps)] : UndoTail {};
    undoTail_.undoSteps = steps;
    undoTail_.changes = changesSeen_;
}

void RichTextView::Copy()
{
    if (HasSelection())
        QGuiApplication::clipboard()->setMimeData(CreateMimeDataFromSelection());
}

void RichTextView::Cut()
{
    if (!HasSelection())
        return;
    Copy();
    RemoveSelectedText();
}

void RichTextView::Paste()
{
    InsertFromMimeData(QGuiApplication::clipboard()->mimeData());
}

void RichTextView::DeleteSelection()
{
    RemoveSelectedText();
}

void RichTextView::SelectAll()
{
    SetSelection(0, TextLength());
}

QMimeData* RichTextView::CreateMimeDataFromSelection() const
{
    return CreateMimeData(SelectionStart(), SelectionEnd());
}

QMimeData* RichTextView::CreateMimeData(int from, int to) const
{
    auto* data = new QMimeData;
    QTextDocument copy;
    CopyRange(*document_, from, to, copy);
    // Rich text keeps its sizes through html, as the stock pane copies it: as a fragment, whose
    // html names no document font, so that pasted text takes no family, weight or slant that
    // its own format leaves to the document.
    data->setHtml(QTextDocumentFragment(&copy).toHtml());
    QString plain = Text(from, to);
    plain.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    plain.replace(QChar::LineSeparator, QLatin1Char('\n'));
    data->setText(plain);
    return data;
}

bool RichTextView::CanInsertFromMimeData(const QMimeData* source) const
{
    return source != nullptr && (source->hasHtml() || source->hasText());
}

void RichTextView::InsertFromMimeData(const QMimeData* source)
{
    if (!CanInsertFromMimeData(source))
        return;
    if (source->hasHtml()) {
        InsertFragment(QTextDocumentFragment::fromHtml(source->html(), document_));
    } else {
        Edit(SelectionStart(), SelectionEnd(), source->text(), nullptr, EditKind::Insertion, FormatFrom::AfterRemoval);
    }
}

QMenu* RichTextView::CreateStandardContextMenu()
{
    auto* menu = new QMenu(this);
    const auto add = [&](const QString& text, const char* name, QKeySequence::StandardKey key, bool enabled,
                         void (RichTextView::*slot)()) {
        QAction* action = menu->addAction(text, this, slot);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        action->setEnabled(enabled);
    };
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    add(tr("&Undo"), "edit-undo", QKeySequence::Undo, document_->isUndoAvailable(), &RichTextView::Undo);
    add(tr("&Redo"), "edit-redo", QKeySequence::Redo, document_->isRedoAvailable(), &RichTextView::Redo);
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

// ---- Caret movement ------------------------------------------------------------------

int RichTextView::NextCursorPosition(int position) const
{
    const QTextBlock block = document_->findBlock(position);
    const int end = block.position() + block.length() - 1;
    if (position >= end)
        return std::min(position + 1, TextLength());
    const int windowEnd = std::min(end, position + BoundaryWindow);
    const QString text = ReadText(*document_, position, windowEnd);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(0);
    const qsizetype next = finder.toNextBoundary();
    return next > 0 ? position + int(next) : windowEnd;
}

int RichTextView::PreviousCursorPosition(int position) const
{
    const QTextBlock block = document_->findBlock(position);
    if (position <= block.position())
        return std::max(position - 1, 0);
    const int windowStart = std::max(block.position(), position - BoundaryWindow);
    const QString text = ReadText(*document_, windowStart, position);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(text.size());
    const qsizetype previous = finder.toPreviousBoundary();
    return previous >= 0 ? windowStart + int(previous) : windowStart;
}

// As the stock cursor moves by words: over a word (or a run of punctuation), then blanks.
int RichTextView::NextWordPosition(int position) const
{
    const QTextBlock block = document_->findBlock(position);
    const int end = block.position() + block.length() - 1;
    if (position >= end)
        return std::min(position + 1, TextLength());
    CharReader reader(*document_);
    const CharClass start = ClassOf(reader.At(position));
    if (start != CharClass::Space) {
        while (position < end && ClassOf(reader.At(position)) == start)
            ++position;
    }
    while (position < end && ClassOf(reader.At(position)) == CharClass::Space)
        ++position;
    return position;
}

int RichTextView::PreviousWordPosition(int position) const
{
    const QTextBlock block = document_->findBlock(position);
    const int start = block.position();
    if (position <= start)
        return std::max(position - 1, 0);
    CharReader reader(*document_);
    while (position > start && ClassOf(reader.At(position - 1)) == CharClass::Space)
        --position;
    if (position > start) {
        const CharClass kind = ClassOf(reader.At(position - 1));
        while (position > start && ClassOf(reader.At(position - 1)) == kind)
            --position;
    }
    return position;
}

int RichTextView::LineStartPosition(int position) const
{
    return layout_->LineAt(layout_->LineIndexForPosition(position)).position;
}

int RichTextView::LineEndPosition(int position) const
{
    const int index = layout_->LineIndexForPosition(position);
    const layout::DocumentLayout::Line line = layout_->LineAt(index);
    const int end = line.position + line.length;
    // A wrapped line ends before the blank it broke at; the next line starts after it.
    if (index + 1 < layout_->LineCount() && layout_->LineAt(index + 1).block == line.block && line.length > 0
        && document_->characterAt(end - 1).isSpace())
        return end - 1;
    return end;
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
        return PositionOnLine(std::clamp(index + lines, 0, layout_->LineCount() - 1), columnX_);
    const qreal y = std::clamp<qreal>(caret.center().y() + dy, 0, std::max<qreal>(0, layout_->Height() - 0.5));
    return PositionOnLine(layout_->LineIndexAtY(y), columnX_);
}

void RichTextView::MoveCaret(int position, bool keepAnchor, bool keepColumn)
{
    const qreal kept = keepColumn ? columnX_ : -1;
    SetSelection(keepAnchor ? anchor_ : position, position);
    columnX_ = kept;
    EnsureCaretVisible();
}

std::pair<int, int> RichTextView::WordAt(int position) const
{
    position = std::clamp(position, 0, TextLength());
    const QTextBlock block = document_->findBlock(position);
    const int blockStart = block.position();
    const int blockEnd = blockStart + block.length() - 1;
    CharReader reader(*document_);
    // Back from after the character at position; at the paragraph's end, from position if a
    // word ends there; at its start, nowhere.
    int start = position;
    if (position > blockStart && position < blockEnd)
        start = PreviousWordPosition(position + 1);
    else if (position > blockStart && ClassOf(reader.At(position - 1)) == CharClass::Word)
        start = PreviousWordPosition(position);
    // Then over the run that starts there; a blank is no word.
    int end = start;
    if (start < blockEnd) {
        const CharClass kind = ClassOf(reader.At(start));
        while (kind != CharClass::Space && end < blockEnd && ClassOf(reader.At(end)) == kind)
            ++end;
    }
    return {start, end};
}

void RichTextView::SelectWordAt(int position)
{
    const auto [start, end] = WordAt(position);
    SetSelection(start, end);
}

namespace {

enum class Move {
    NextChar,
    PreviousChar,
    NextWord,
    PreviousWord,
    NextLine,
    PreviousLine,
    LineStart,
    LineEnd,
    DocumentStart,
    DocumentEnd,
    NextPage,
    PreviousPage,
    BlockStart,
    BlockEnd,
};

struct MoveKey {
    QKeySequence::StandardKey key;
    Move move;
    bool select;
};

constexpr MoveKey MoveKeys[] = {
    {QKeySequence::MoveToNextChar, Move::NextChar, false},
    {QKeySequence::SelectNextChar, Move::NextChar, true},
    {QKeySequence::MoveToPreviousChar, Move::PreviousChar, false},
    {QKeySequence::SelectPreviousChar, Move::PreviousChar, true},
    {QKeySequence::MoveToNextWord, Move::NextWord, false},
    {QKeySequence::SelectNextWord, Move::NextWord, true},
    {QKeySequence::MoveToPreviousWord, Move::PreviousWord, false},
    {QKeySequence::SelectPreviousWord, Move::PreviousWord, true},
    {QKeySequence::MoveToNextLine, Move::NextLine, false},
    {QKeySequence::SelectNextLine, Move::NextLine, true},
    {QKeySequence::MoveToPreviousLine, Move::PreviousLine, false},
    {QKeySequence::SelectPreviousLine, Move::PreviousLine, true},
    {QKeySequence::MoveToStartOfLine, Move::LineStart, false},
    {QKeySequence::SelectStartOfLine, Move::LineStart, true},
    {QKeySequence::MoveToEndOfLine, Move::LineEnd, false},
    {QKeySequence::SelectEndOfLine, Move::LineEnd, true},
    {QKeySequence::MoveToStartOfDocument, Move::DocumentStart, false},
    {QKeySequence::SelectStartOfDocument, Move::DocumentStart, true},
    {QKeySequence::MoveToEndOfDocument, Move::DocumentEnd, false},
    {QKeySequence::SelectEndOfDocument, Move::DocumentEnd, true},
    {QKeySequence::MoveToNextPage, Move::NextPage, false},
    {QKeySequence::SelectNextPage, Move::NextPage, true},
    {QKeySequence::MoveToPreviousPage, Move::PreviousPage, false},
    {QKeySequence::SelectPreviousPage, Move::PreviousPage, true},
    {QKeySequence::MoveToStartOfBlock, Move::BlockStart, false},
    {QKeySequence::SelectStartOfBlock, Move::BlockStart, true},
    {QKeySequence::MoveToEndOfBlock, Move::BlockEnd, false},
    {QKeySequence::SelectEndOfBlock, Move::BlockEnd, true},
};

// Redo answers both of the usual keys, whichever one the platform names.
bool IsRedoKey(const QKeyEvent* event)
{
    const QKeyCombination combination = event->keyCombination();
    return event->matches(QKeySequence::Redo) || combination == QKeyCombination(Qt::ControlModifier, Qt::Key_Y)
        || combination == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
}

} // namespace

bool RichTextView::IsHandledShortcut(QKeyEvent* event) const
{
    for (const MoveKey& entry : MoveKeys) {
        if (event->matches(entry.key))
            return true;
    }
    for (const EditKey& entry : EditKeys()) {
        if (event->matches(entry.key))
            return true;
    }
    if (IsRedoKey(event))
        return true;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return modifiers == Qt::NoModifier && IsPrintable(event->text());
}

bool RichTextView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsHandledShortcut(key)) {
            key->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

std::span<const RichTextView::EditKey> RichTextView::EditKeys()
{
    // The first that matches wins.
    static constexpr EditKey Keys[] = {
        {QKeySequence::Undo, &RichTextView::Undo},
        {QKeySequence::Copy, &RichTextView::Copy},
        {QKeySequence::Cut, &RichTextView::Cut},
        {QKeySequence::Paste, &RichTextView::Paste},
        {QKeySequence::SelectAll, &RichTextView::SelectAll},
        {QKeySequence::DeleteStartOfWord, &RichTextView::DeletePreviousWord},
        {QKeySequence::DeleteEndOfWord, &RichTextView::DeleteNextWord},
        {QKeySequence::Delete, &RichTextView::DeleteNextCharacter},
        {QKeySequence::Backspace, &RichTextView::DeletePreviousCharacter},
        {QKeySequence::InsertParagraphSeparator, &RichTextView::InsertParagraphBreak},
        {QKeySequence::InsertLineSeparator, &RichTextView::InsertLineBreak},
        {QKeySequence::DeleteEndOfLine, &RichTextView::DeleteToEndOfParagraph},
    };
    return Keys;
}

bool RichTextView::HandleEditingKey(QKeyEvent* event)
{
    if (IsRedoKey(event)) {
        Redo();
        return true;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Under X11, Ctrl+Shift+Insert pastes the X selection, as in every Qt text control.
    if (event->matches(QKeySequence::Paste) && event->key() == Qt::Key_Insert
        && (event->modifiers() & ~Qt::KeypadModifier) == (Qt::ControlModifier | Qt::ShiftModifier)
        && clipboard->supportsSelection()) {
        InsertFromMimeData(clipboard->mimeData(QClipboard::Selection));
        return true;
    }
    for (const EditKey& entry : EditKeys()) {
        if (event->matches(entry.key)) {
            (this->*entry.action)();
            // Selecting everything with the keyboard offers it for a middle-click paste.
            if (entry.key == QKeySequence::SelectAll)
                OfferSelection();
            return true;
        }
    }
    // Backspace with Shift too, whatever the platform's key list says.
    if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
        DeletePreviousCharacter();
        return true;
    }
    return false;
}

void RichTextView::DeletePreviousWord()
{
    if (HasSelection())
        RemoveSelectedText();
    else
        Edit(PreviousWordPosition(position_), position_, QString(), nullptr, EditKind::Other);
}

void RichTextView::DeleteNextWord()
{
    if (HasSelection())
        RemoveSelectedText();
    else
        Edit(position_, NextWordPosition(position_), QString(), nullptr, EditKind::Other);
}

void RichTextView::DeleteNextCharacter()
{
    if (HasSelection())
        RemoveSelectedText();
    else if (position_ < TextLength())
        Edit(position_, NextCursorPosition(position_), QString(), nullptr, EditKind::Delete);
    else
        columnX_ = -1; // nothing to delete, yet the stock cursor takes its column anew
}

void RichTextView::DeletePreviousCharacter()
{
    if (HasSelection()) {
        RemoveSelectedText();
    } else if (position_ > 0) {
        // One code point back, so that a combining mark goes alone, as in the stock pane.
        int from = position_ - 1;
        if (from > 0 && document_->characterAt(from).isLowSurrogate()
            && document_->characterAt(from - 1).isHighSurrogate())
            --from;
        Edit(from, position_, QString(), nullptr, EditKind::Backspace);
    }
}

void RichTextView::DeleteToEndOfParagraph()
{
    // As the stock pane does it: from the anchor to the end of the caret's paragraph, so
    // that with a selection the caret's end moves there first.
    const QTextBlock block = document_->findBlock(position_);
    const int end = block.position() + block.length() - 1;
    if (anchor_ == end)
        MoveCaret(end, false);
    else
        Edit(std::min(anchor_, end), std::max(anchor_, end), QString(), nullptr, EditKind::Other);
}

void RichTextView::InsertParagraphBreak()
{
    // Over a selection whose caret end stands in an empty paragraph, the new paragraph takes
    // the plain format, as in QTextEdit (that paragraph's own size goes with the selection).
    if (HasSelection() && document_->findBlock(position_).length() == 1) {
        const QTextCharFormat plain;
        Edit(SelectionStart(), SelectionEnd(), QString(QChar::ParagraphSeparator), &plain, EditKind::Other);
        return;
    }
    Edit(SelectionStart(), SelectionEnd(), QString(QChar::ParagraphSeparator), nullptr, EditKind::Other);
}

void RichTextView::InsertLineBreak()
{
    Edit(SelectionStart(), SelectionEnd(), QString(QChar::LineSeparator), nullptr, EditKind::Typing);
}

void RichTextView::keyPressEvent(QKeyEvent* event)
{
    for (const MoveKey& entry : MoveKeys) {
        if (!event->matches(entry.key))
            continue;
        const bool select = entry.select;
        int target = position_;
        bool keepColumn = false;
        switch (entry.move) {
        case Move::NextChar:
            target = HasSelection() && !select ? SelectionEnd() : NextCursorPosition(position_);
            break;
        case Move::PreviousChar:
            target = HasSelection() && !select ? SelectionStart() : PreviousCursorPosition(position_);
            break;
        case Move::NextWord:
            target = NextWordPosition(position_);
            break;
        case Move::PreviousWord:
            target = PreviousWordPosition(position_);
            break;
        case Move::NextLine:
        case Move::PreviousLine: {
            const bool down = entry.move == Move::NextLine;
            keepColumn = true;
            const std::optional<int> moved = VerticalMove(down ? 1 : -1, 0);
            // On the first or last line: with Shift the selection reaches the text's start or
            // end; without, the caret cannot move and the selection stays.
            if (!moved && !select) {
                EnsureCaretVisible();
                OfferSelection();
                event->accept();
                return;
            }
            target = moved ? *moved : (down ? TextLength() : 0);
            // Selecting to the text's start or end is a move there, which sets the column anew.
            keepColumn = moved.has_value();
            break;
        }
        case Move::NextPage:
        case Move::PreviousPage: {
            // A page is the view's height: the caret moves by it and the view scrolls by it.
            const qreal page = viewport()->height() * (entry.move == Move::NextPage ? 1 : -1);
            keepColumn = true;
            const std::optional<int> moved = VerticalMove(0, page);
            if (!moved) {
                EnsureCaretVisible();
                if (select)
                    OfferSelection();
                event->accept();
                return;
            }
            target = *moved;
            verticalScrollBar()->setValue(verticalScrollBar()->value() + int(std::lround(page)));
            break;
        }
        case Move::LineStart:
            target = LineStartPosition(position_);
            break;
        case Move::LineEnd:
            target = LineEndPosition(position_);
            break;
        case Move::DocumentStart:
            target = 0;
            break;
        case Move::DocumentEnd:
            target = TextLength();
            break;
        case Move::BlockStart:
            target = document_->findBlock(position_).position();
            break;
        case Move::BlockEnd: {
            const QTextBlock block = document_->findBlock(position_);
            target = block.position() + block.length() - 1;
            break;
        }
        }
        MoveCaret(target, select, keepColumn);
        // A selection left by a moving key is offered for a middle-click paste, as one made
        // with the mouse is, also when the key could not move it (as QTextEdit does; the page
        // keys only when they select).
        if (select || (entry.move != Move::NextPage && entry.move != Move::PreviousPage))
            OfferSelection();
        event->accept();
        return;
    }
    if (HandleEditingKey(event)) {
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if ((modifiers == Qt::NoModifier || modifiers == (Qt::ControlModifier | Qt::AltModifier))
        && IsPrintable(event->text())) {
        Edit(SelectionStart(), SelectionEnd(), event->text(), nullptr, EditKind::Typing);
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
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

void RichTextView::OfferSelection()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!HasSelection() || !clipboard->supportsSelection())
        return;
    const QPointer<RichTextView> view(this);
    auto* offer = new OfferedSelection(
        [view](int from, int to) { return view ? view->CreateMimeData(from, to) : new QMimeData; }, SelectionStart(),
        SelectionEnd());
    clipboard->setMimeData(offer, QClipboard::Selection);
    offered_ = offer;
}

void RichTextView::SettleOffer()
{
    if (offered_)
        static_cast<OfferedSelection*>(offered_.data())->Make();
    offered_ = nullptr;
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
    const QTextDocumentFragment fragment = data->hasHtml() ? QTextDocumentFragment::fromHtml(data->html(), document_)
                                                           : QTextDocumentFragment::fromPlainText(data->text());
    const bool move = fromHere && event->dropAction() == Qt::MoveAction && HasSelection();
    SettleOffer();
    QTextCursor cursor(document_);
    cursor.beginEditBlock();
    int from = SelectionStart();
    int to = SelectionEnd();
    cursor.setPosition(position);
    cursor.insertFragment(fragment);
    int end = cursor.position();
    const int insertedLength = end - position;
    int start = position;
    if (move) {
        // The moved text goes away from its old place, one undo step with its insertion.
        if (position < from) {
            from += insertedLength;
            to += insertedLength;
        } else {
            start -= to - from;
            end -= to - from;
        }
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
    SetUndoTail({});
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
