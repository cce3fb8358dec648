// The view's edits: the one path that every edit takes (typing, key commands, paste, drop,
// input-method commits and the program's own insertions), with the undo merging that makes
// its undo steps those of a stock editor, and the clipboard and the context menu.
//
// Undo merging: the document merges an edit into the undo step before it only when the edit is
// joined to that step's edit block, so the view decides, for each edit, what the stock editor's
// document would have merged (see EditKind and UndoTail in rich_text_view.h), and keeps what it
// needs to decide that: the last step's tail, one per undo step below it (found again by undo
// and redo), and the seams where the document's store of characters is not continuous.

#include "textview/rich_text_view.h"

#include "layout/document_layout.h"
#include "layout/document_text.h"
#include "layout/null_document_layout.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace textview {

namespace {

using layout::ReadText;

// The most seams (where edits left the document's store discontinuous) a view keeps.
constexpr std::size_t MaxSeams = 4096;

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
                cursor.insertText(layout::ReadText(source, start, end), fragment.charFormat());
        }
        if (block.position() + block.length() - 1 >= to)
            break;
    }
    cursor.endEditBlock();
}

// What the pane keeps of a character format from outside: what its layout shows and Save and
// Print write (font, size, bold, italic, underline, strike-out, colour); links, backgrounds,
// vertical alignment, spacing, size steps and the like are dropped.
QTextCharFormat PlainCharFormat(const QTextCharFormat& from)
{
    QTextCharFormat to;
    for (const int property : {int(QTextFormat::FontFamilies), int(QTextFormat::FontPointSize),
             int(QTextFormat::FontPixelSize), int(QTextFormat::FontItalic), int(QTextFormat::FontStrikeOut)}) {
        if (from.hasProperty(property))
            to.setProperty(property, from.property(property));
    }
    if (from.hasProperty(QTextFormat::FontWeight))
        to.setFontWeight(from.fontWeight() > QFont::Medium ? QFont::Bold : QFont::Normal);
    if (from.fontUnderline())
        to.setFontUnderline(true);
    if (from.hasProperty(QTextFormat::ForegroundBrush) && from.foreground().style() != Qt::NoBrush)
        to.setForeground(from.foreground().color());
    return to;
}

// Appends the paragraphs of a frame's contents to cursor, in reading order: table cells row by
// row, nested frames in place. Each paragraph keeps its text and character formats only.
void AppendPlainParagraphs(QTextFrame::iterator it, QTextCursor& cursor, bool& first)
{
    bool afterFrame = false;
    for (; !it.atEnd(); ++it) {
        if (QTextFrame* frame = it.currentFrame()) {
            afterFrame = true;
            if (auto* table = qobject_cast<QTextTable*>(frame)) {
                for (int row = 0; row < table->rows(); ++row) {
                    for (int column = 0; column < table->columns(); ++column) {
                        const QTextTableCell cell = table->cellAt(row, column);
                        // A merged cell is read once, where it starts.
                        if (cell.row() == row && cell.column() == column)
                            AppendPlainParagraphs(cell.begin(), cursor, first);
                    }
                }
            } else {
                AppendPlainParagraphs(frame->begin(), cursor, first);
            }
            continue;
        }
        const QTextBlock block = it.currentBlock();
        // The document keeps an empty paragraph after every frame: no text of the source's.
        const bool frameEnd = std::exchange(afterFrame, false) && block.length() <= 1;
        if (!block.isValid() || frameEnd)
            continue;
        if (!first)
            cursor.insertBlock(QTextBlockFormat(), PlainCharFormat(block.charFormat()));
        first = false;
        for (QTextBlock::iterator piece = block.begin(); !piece.atEnd(); ++piece) {
            const QTextFragment fragment = piece.fragment();
            // Images and other objects have no text to keep.
            QString text = fragment.text();
            text.remove(QChar::ObjectReplacementCharacter);
            if (!text.isEmpty())
                cursor.insertText(text, PlainCharFormat(fragment.charFormat()));
        }
    }
}

} // namespace

QTextDocumentFragment PlainParagraphs(const QTextDocumentFragment& rich)
{
    QTextDocument source;
    source.setDocumentLayout(new layout::NullDocumentLayout(&source));
    QTextCursor(&source).insertFragment(rich);
    QTextDocument plain;
    plain.setDocumentLayout(new layout::NullDocumentLayout(&plain));
    QTextCursor cursor(&plain);
    cursor.beginEditBlock();
    bool first = true;
    AppendPlainParagraphs(source.rootFrame()->begin(), cursor, first);
    cursor.endEditBlock();
    return QTextDocumentFragment(&plain);
}

std::optional<std::pair<int, int>> RichTextView::Replace(const EditRequest& request)
{
    SettleOffer();
    int from = std::clamp(request.from, 0, TextLength());
    int to = std::clamp(request.to, 0, TextLength());
    if (from > to)
        std::swap(from, to);
    const QString& text = request.text;
    const QTextDocumentFragment* fragment = request.fragment;
    // Nothing to remove and nothing to insert (a word deletion at the text's end) changes
    // nothing: typing on still joins the insertion before it.
    if (from == to && fragment == nullptr && text.isEmpty())
        return std::nullopt;
    EditKind kind = request.kind;
    if (kind == EditKind::Typing && from != to)
        kind = EditKind::Insertion;
    // As the stock editor: typed text takes the format at the caret (either end of the selection).
    QTextCharFormat insertFormat
        = request.format != nullptr ? *request.format : CharFormatAt(std::clamp(position_, from, to));
    // One undo step takes what the stock editor's document would merge into one: typing
    // after an insertion that ends where it starts (and nothing stored in between), a
    // removal beside a removal of text stored next to it.
    const bool tailHolds = undoTail_.undoSteps == document_->availableUndoSteps() && undoTail_.changes == changesSeen_;
    UndoTail tail;
    bool join = false;
    if (kind == EditKind::Typing || kind == EditKind::Insertion || kind == EditKind::Paste) {
        join = kind == EditKind::Typing && tailHolds && undoTail_.kind == UndoTail::Kind::Insertion
            && undoTail_.position == from && undoTail_.appended == appended_ && undoTail_.format == insertFormat;
        tail.kind = UndoTail::Kind::Insertion;
    } else if ((kind == EditKind::Backspace || kind == EditKind::Delete) && text.isEmpty() && fragment == nullptr
               && from < to && document_->findBlock(from) == document_->findBlock(to)) {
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
        = text.isEmpty() || fragment != nullptr
            ? std::nullopt
            : std::make_optional<layout::DocumentLayout::InsertionHint>(*layout_, from, text);
    ownChange_ = true;
    continuesInsertion_ = join && kind == EditKind::Typing;
    const long appendedBefore = appended_;
    QTextCursor cursor(document_);
    if (join)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    // An edit that fails part-way (memory ran out) still closes its edit block, so that the
    // document reports what did change and takes later edits and undo as before.
    bool blockOpen = true;
    const auto closeOnFailure = qScopeGuard([&] {
        if (!blockOpen)
            return;
        cursor.endEditBlock();
        ownChange_ = false;
        continuesInsertion_ = false;
        if (scrollBarAhead)
            setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    });
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    if (fragment != nullptr) {
        cursor.insertFragment(*fragment);
    } else if (text.isEmpty()) {
        cursor.removeSelectedText();
    } else {
        if (request.format == nullptr && request.formatFrom == FormatFrom::AfterRemoval && from != to) {
            cursor.removeSelectedText();
            insertFormat = CharFormatAt(from);
        }
        cursor.insertText(text, insertFormat);
    }
    int start = from;
    int end = cursor.position();
    const int inserted = fragment != nullptr ? end - start : int(text.size());
    if (request.movedFrom < request.movedTo) {
        // The moved text goes away from its old place, one undo step with its insertion.
        int movedFrom = request.movedFrom;
        int movedTo = request.movedTo;
        if (start < movedFrom) {
            movedFrom += inserted;
            movedTo += inserted;
        } else {
            start -= movedTo - movedFrom;
            end -= movedTo - movedFrom;
        }
        cursor.setPosition(movedFrom);
        cursor.setPosition(movedTo, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    blockOpen = false;
    cursor.endEditBlock();
    ownChange_ = false;
    continuesInsertion_ = false;
    // Text that replaces as many characters reads as a change of formats, yet was added to
    // the document's store all the same: nothing typed before it may join what follows.
    if (inserted > 0 && appended_ == appendedBefore)
        appended_ += inserted;
    if (scrollBarAhead)
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // An insertion that ends a paragraph ends with a new paragraph, which typing never joins;
    // nor does it join one that breaks a paragraph anywhere: the document stores a second
    // character for each break, so that what follows is no longer stored next to the text.
    // (Only typed and inserted text is read: a Compute's long text is not read again.) A
    // paste, plain or formatted, is stored a paragraph at a time, its last paragraph's text
    // last: typing on from it joins it unless the paste ended a paragraph.
    const auto breaks = [&text] {
        return std::any_of(text.begin(), text.end(),
            [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator; });
    };
    const bool endsParagraph = document_->findBlock(end).position() == end;
    const bool pasted = fragment != nullptr || kind == EditKind::Paste;
    if (tail.kind == UndoTail::Kind::Insertion && !endsParagraph && (pasted ? end > start : !breaks())) {
        tail.position = end;
        tail.format = fragment != nullptr ? CharFormatAt(end) : insertFormat;
        tail.appended = appended_;
    } else if (tail.kind == UndoTail::Kind::Insertion) {
        tail.kind = UndoTail::Kind::None;
    }
    SetUndoTail(tail);
    return std::make_pair(start, end);
}

void RichTextView::Edit(const EditRequest& request)
{
    columnX_ = -1;
    const std::optional<std::pair<int, int>> done = Replace(request);
    if (!done)
        return;
    SetSelection(done->second, done->second);
    EnsureCaretVisible();
}

void RichTextView::Edit(
    int from, int to, const QString& text, const QTextCharFormat* format, EditKind kind, FormatFrom formatFrom)
{
    Edit({.from = from, .to = to, .text = text, .format = format, .kind = kind, .formatFrom = formatFrom});
}

void RichTextView::NoteChangeForUndo(int from, int removed, int added)
{
    ++changesSeen_;
    if (!ownChange_) {
        undoTail_ = {};
        undoTails_.clear();
    }
    if (!caretFollowsChange_ && removed != added)
        appended_ += added;
    UpdateSeams(from, removed, added);
}

void RichTextView::InsertText(const QString& text, const QTextCharFormat& format)
{
    Edit(SelectionStart(), SelectionEnd(), text, &format, EditKind::Other);
}

void RichTextView::InsertFragment(const QTextDocumentFragment& fragment)
{
    Edit({.from = SelectionStart(),
        .to = SelectionEnd(),
        .text = QString(),
        .fragment = &fragment,
        .format = nullptr,
        .kind = EditKind::Insertion});
}

void RichTextView::RemoveSelectedText()
{
    if (HasSelection())
        Edit(SelectionStart(), SelectionEnd(), QString(), nullptr, EditKind::Other);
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

void RichTextView::Undo()
{
    StepHistory(false);
}

void RichTextView::Redo()
{
    StepHistory(true);
}

void RichTextView::StepHistory(bool forward)
{
    SettleOffer();
    caretFollowsChange_ = true;
    ownChange_ = true;
    if (forward)
        document_->redo();
    else
        document_->undo();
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

QTextDocumentFragment RichTextView::FragmentFromMimeData(const QMimeData* source) const
{
    if (!source->hasHtml())
        return QTextDocumentFragment::fromPlainText(source->text());
    return textview::PlainParagraphs(QTextDocumentFragment::fromHtml(source->html(), document_));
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
        InsertFragment(FragmentFromMimeData(source));
    } else {
        Edit(SelectionStart(), SelectionEnd(), source->text(), nullptr, EditKind::Paste, FormatFrom::AfterRemoval);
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

void RichTextView::ShiftOffer(int from, int removed, int added)
{
    if (offered_)
        static_cast<OfferedSelection*>(offered_.data())->TextChanged(from, removed, added);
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

} // namespace textview
