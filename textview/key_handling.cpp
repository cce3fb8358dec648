// The view's keys: the table of caret moves and of editing keys, each with what it does, and the
// key handling that runs them (RichTextView's key events and shortcut overrides). How an edit is
// made is editing.cpp's; where a move goes is text_moves.cpp's.

#include "textview/rich_text_view.h"

#include "layout/document_layout.h"
#include "textview/text_moves.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <cmath>
#include <optional>
#include <span>

namespace textview {

namespace {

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
        Edit(textview::PreviousWordPosition(*document_, position_), position_, QString(), nullptr, EditKind::Other);
}

void RichTextView::DeleteNextWord()
{
    if (HasSelection())
        RemoveSelectedText();
    else
        Edit(position_, textview::NextWordPosition(*document_, position_), QString(), nullptr, EditKind::Other);
}

void RichTextView::DeleteNextCharacter()
{
    if (HasSelection())
        RemoveSelectedText();
    else if (position_ < TextLength())
        Edit(position_, textview::NextCursorPosition(*document_, position_), QString(), nullptr, EditKind::Delete);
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
            target = HasSelection() && !select ? SelectionEnd() : textview::NextCursorPosition(*document_, position_);
            break;
        case Move::PreviousChar:
            target = HasSelection() && !select ? SelectionStart()
                                               : textview::PreviousCursorPosition(*document_, position_);
            break;
        case Move::NextWord:
            target = textview::NextWordPosition(*document_, position_);
            break;
        case Move::PreviousWord:
            target = textview::PreviousWordPosition(*document_, position_);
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
            // A page is the view's height: the caret moves at least that far, to a whole line,
            // and the view scrolls by a page, unless the caret reached the first or last line.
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
            const int line = layout_->LineIndexForPosition(target);
            if (line > 0 && line < layout_->LineCount() - 1)
                verticalScrollBar()->setValue(verticalScrollBar()->value() + int(std::lround(page)));
            break;
        }
        case Move::LineStart:
            target = textview::LineStartPosition(*layout_, position_);
            break;
        case Move::LineEnd:
            target = textview::LineEndPosition(*document_, *layout_, position_);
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

} // namespace textview
