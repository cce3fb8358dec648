// The editing controller: the key table and what each command does, the caret following the
// layout's notices, the one edit path (undo merging is the document's), undo and redo, the
// clipboard and the X selection. Where a move goes is text_moves.cpp's.

#include "textview/editing_controller.h"

#include "layout/document_layout.h"
#include "textview/text_moves.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopeGuard>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <cmath>
#include <functional>
#include <memory>

namespace textview {

namespace {

using layout::MergeKind;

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

constexpr QKeyCombination Key(Qt::KeyboardModifiers modifiers, Qt::Key key)
{
    return QKeyCombination(modifiers, key);
}

constexpr KeyBinding Bindings[] = {
    // Caret moves, each with its selecting twin.
    {QKeySequence::MoveToNextChar, {}, Command::MoveNextChar},
    {QKeySequence::SelectNextChar, {}, Command::SelectNextChar},
    {QKeySequence::MoveToPreviousChar, {}, Command::MovePreviousChar},
    {QKeySequence::SelectPreviousChar, {}, Command::SelectPreviousChar},
    {QKeySequence::MoveToNextWord, {}, Command::MoveNextWord},
    {QKeySequence::SelectNextWord, {}, Command::SelectNextWord},
    {QKeySequence::MoveToPreviousWord, {}, Command::MovePreviousWord},
    {QKeySequence::SelectPreviousWord, {}, Command::SelectPreviousWord},
    {QKeySequence::MoveToNextLine, {}, Command::MoveNextLine},
    {QKeySequence::SelectNextLine, {}, Command::SelectNextLine},
    {QKeySequence::MoveToPreviousLine, {}, Command::MovePreviousLine},
    {QKeySequence::SelectPreviousLine, {}, Command::SelectPreviousLine},
    {QKeySequence::MoveToStartOfLine, {}, Command::MoveLineStart},
    {QKeySequence::SelectStartOfLine, {}, Command::SelectLineStart},
    {QKeySequence::MoveToEndOfLine, {}, Command::MoveLineEnd},
    {QKeySequence::SelectEndOfLine, {}, Command::SelectLineEnd},
    {QKeySequence::MoveToStartOfDocument, {}, Command::MoveDocumentStart},
    {QKeySequence::SelectStartOfDocument, {}, Command::SelectDocumentStart},
    {QKeySequence::MoveToEndOfDocument, {}, Command::MoveDocumentEnd},
    {QKeySequence::SelectEndOfDocument, {}, Command::SelectDocumentEnd},
    {QKeySequence::MoveToNextPage, {}, Command::MoveNextPage},
    {QKeySequence::SelectNextPage, {}, Command::SelectNextPage},
    {QKeySequence::MoveToPreviousPage, {}, Command::MovePreviousPage},
    {QKeySequence::SelectPreviousPage, {}, Command::SelectPreviousPage},
    {QKeySequence::MoveToStartOfBlock, {}, Command::MoveBlockStart},
    {QKeySequence::SelectStartOfBlock, {}, Command::SelectBlockStart},
    {QKeySequence::MoveToEndOfBlock, {}, Command::MoveBlockEnd},
    {QKeySequence::SelectEndOfBlock, {}, Command::SelectBlockEnd},
    // Redo answers both of the usual keys, whichever one the platform names.
    {QKeySequence::Redo, {}, Command::Redo},
    {QKeySequence::UnknownKey, Key(Qt::ControlModifier, Qt::Key_Y), Command::Redo},
    {QKeySequence::UnknownKey, Key(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z), Command::Redo},
    // Under X11, Ctrl+Shift+Insert pastes the X selection, as in every Qt text control.
    {QKeySequence::Paste, Key(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Insert), Command::PasteXSelection, true},
    {QKeySequence::Undo, {}, Command::Undo},
    {QKeySequence::Copy, {}, Command::Copy},
    {QKeySequence::Cut, {}, Command::Cut},
    {QKeySequence::Paste, {}, Command::Paste},
    {QKeySequence::SelectAll, {}, Command::SelectAll},
    {QKeySequence::DeleteStartOfWord, {}, Command::DeletePreviousWord},
    {QKeySequence::DeleteEndOfWord, {}, Command::DeleteNextWord},
    {QKeySequence::Delete, {}, Command::DeleteNextCharacter},
    {QKeySequence::Backspace, {}, Command::DeletePreviousCharacter},
    {QKeySequence::InsertParagraphSeparator, {}, Command::InsertParagraphBreak},
    {QKeySequence::InsertLineSeparator, {}, Command::InsertLineBreak},
    {QKeySequence::DeleteEndOfLine, {}, Command::DeleteToEndOfParagraph},
    // Backspace with Shift too, whatever the platform's key list says.
    {QKeySequence::UnknownKey, Key(Qt::NoModifier, Qt::Key_Backspace), Command::DeletePreviousCharacter},
    {QKeySequence::UnknownKey, Key(Qt::ShiftModifier, Qt::Key_Backspace), Command::DeletePreviousCharacter},
};

bool Matches(const KeyBinding& binding, const QKeyEvent& event)
{
    if (binding.needsXSelection && !QGuiApplication::clipboard()->supportsSelection())
        return false;
    if (binding.standard != QKeySequence::UnknownKey && !event.matches(binding.standard))
        return false;
    return binding.combination == QKeyCombination()
        || QKeyCombination(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(event.key())) == binding.combination;
}

bool IsMove(Command command)
{
    return command <= Command::SelectBlockEnd;
}

bool Selects(Command command)
{
    return command >= Command::SelectNextChar && command <= Command::SelectBlockEnd;
}

// The move of a selecting command: its twin without selection.
Command MoveOf(Command command)
{
    return Selects(command) ? Command(int(command) - int(Command::SelectNextChar)) : command;
}

// The selection as offered for a middle-click paste: its data are made by the controller when first
// asked for (or when it settles the offer before a change), or left empty when the text
// it stood for changed before that.
class OfferedSelection : public QMimeData {
public:
    OfferedSelection(
        std::function<QMimeData*(layout::Position, layout::Position)> make, layout::Position from, layout::Position to)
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
    void TextChanged(layout::Position from, layout::Position removed, layout::Position added)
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
    std::function<QMimeData*(layout::Position, layout::Position)> make_;
    layout::Position from_;
    layout::Position to_;
};

} // namespace

std::span<const KeyBinding> KeyBindings()
{
    return Bindings;
}

std::optional<Command> CommandForKey(const QKeyEvent& event)
{
    for (const KeyBinding& binding : Bindings) {
        if (Matches(binding, event))
            return binding.command;
    }
    return std::nullopt;
}

EditingController::EditingController(layout::TextDocument& document, layout::DocumentLayout& layout, QObject* parent)
    : QObject(parent), document_(document), layout_(layout)
{
    connect(&layout_, &layout::DocumentLayout::Changed, this, &EditingController::OnLayoutChanged);
}

EditingController::~EditingController() = default;

void EditingController::SetSelection(layout::Position anchor, layout::Position position)
{
    const layout::Position oldPosition = position_;
    const layout::Position oldAnchor = anchor_;
    position_ = std::clamp<layout::Position>(position, 0, document_.Length());
    anchor_ = std::clamp<layout::Position>(anchor, 0, document_.Length());
    // A caret placed anew forgets the column a run of Up and Down keeps, as the stock pane's does.
    columnX_ = -1;
    if (oldPosition != position_ || oldAnchor != anchor_)
        emit CaretMoved(oldPosition, oldAnchor);
}

void EditingController::MoveCaret(layout::Position position, bool keepAnchor, bool keepColumn)
{
    const qreal kept = keepColumn ? columnX_ : -1;
    SetSelection(keepAnchor ? anchor_ : position, position);
    columnX_ = kept;
    emit RevealCaret();
}

void EditingController::SelectWordAt(layout::Position position)
{
    const auto [start, end] = WordAt(document_, position);
    SetSelection(start, end);
}

const QRectF& EditingController::CaretBox() const
{
    if (caretBox_.position != position_ || caretBox_.layoutChanges != layoutChanges_) {
        const layout::DocumentLayout::Line line = layout_.LineAt(layout_.LineIndexForPosition(position_));
        caretBox_ = {position_, layoutChanges_, QRectF(layout_.XForPosition(position_), line.top, 1, line.height)};
    }
    return caretBox_.box;
}

void EditingController::OnLayoutChanged(const layout::LayoutChange& change)
{
    ++layoutChanges_;
    bool moved = false;
    if (change.edit) {
        const layout::TextChange& edit = *change.edit;
        if (offered_)
            static_cast<OfferedSelection*>(offered_.data())->TextChanged(edit.from, edit.removed, edit.added);
        const auto adjust = [&](layout::Position p) {
            if (p < edit.from)
                return p;
            if (p >= edit.from + edit.removed)
                return p + edit.added - edit.removed;
            return edit.removed == edit.added ? p : edit.from + edit.added;
        };
        const layout::Position oldPosition = position_;
        const layout::Position oldAnchor = anchor_;
        const layout::Position length = document_.Length();
        position_ = std::clamp<layout::Position>(adjust(position_), 0, length);
        anchor_ = std::clamp<layout::Position>(adjust(anchor_), 0, length);
        // After an undo or a redo the caret goes to the end of the change it made.
        if (edit.fromHistory)
            position_ = anchor_ = std::clamp<layout::Position>(edit.from + edit.added, 0, length);
        columnX_ = -1;
        moved = oldPosition != position_ || oldAnchor != anchor_;
    }
    emit LayoutChanged(change);
    if (moved)
        emit CaretFollowedEdit();
}

std::optional<layout::Position> EditingController::VerticalMove(int lines)
{
    // Up, Down and the page keys keep the x where a run of them started: the caret's, exactly
    // (a whole pixel could be the far edge of the character).
    const int index = layout_.LineIndexForPosition(position_);
    if (index + lines < 0 || index + lines >= layout_.LineCount())
        return std::nullopt;
    if (columnX_ < 0)
        columnX_ = CaretBox().left();
    return PositionOnLine(document_, layout_, index + lines, columnX_);
}

EditingController::PageMove EditingController::MoveByPage(qreal dy)
{
    // A page is a run of Up or Down, each from where the one before landed, as the stock
    // editor's page keys go: the kept x can land on the far end of the line above, which is
    // the start of the caret's own line (past the middle of an emoji cluster that starts a
    // wrapped line, say), so that a step may not leave the caret's line, and the run stops
    // where a step no longer moves the caret. Counting lines instead would pass lines that Up
    // cannot reach.
    const int step = dy > 0 ? 1 : -1;
    if (columnX_ < 0)
        columnX_ = CaretBox().left();
    const auto stepFrom = [&](layout::Position position, int direction) {
        const int line = layout_.LineIndexForPosition(position) + direction;
        return line < 0 || line >= layout_.LineCount() ? position : PositionOnLine(document_, layout_, line, columnX_);
    };
    layout::Position position = position_;
    qreal lastTop = layout_.LineAt(layout_.LineIndexForPosition(position)).top;
    qreal distance = 0;
    // At most a step a line, should steps ever move without leaving their line.
    for (int steps = 0; steps <= layout_.LineCount(); ++steps) {
        const qreal top = layout_.LineAt(layout_.LineIndexForPosition(position)).top;
        distance += std::abs(top - lastTop);
        lastTop = top;
        const layout::Position next = stepFrom(position, step);
        if (next == position)
            return {position, false};
        position = next;
        if (distance >= std::abs(dy))
            break;
    }
    // The run went a line past the page: one step back, and the view follows by a page.
    return {stepFrom(position, -step), true};
}

bool EditingController::HandlesShortcut(const QKeyEvent& event)
{
    if (CommandForKey(event))
        return true;
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return modifiers == Qt::NoModifier && IsPrintable(event.text());
}

bool EditingController::HandleKey(const QKeyEvent& event)
{
    if (const std::optional<Command> command = CommandForKey(event)) {
        Run(*command);
        return true;
    }
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if ((modifiers == Qt::NoModifier || modifiers == (Qt::ControlModifier | Qt::AltModifier))
        && IsPrintable(event.text())) {
        Edit(SelectionStart(), SelectionEnd(), event.text(), nullptr, MergeKind::Typing);
        return true;
    }
    return false;
}

void EditingController::Run(Command command)
{
    if (IsMove(command)) {
        MoveBy(command);
        return;
    }
    switch (command) {
    case Command::Undo:
        Undo();
        break;
    case Command::Redo:
        Redo();
        break;
    case Command::Copy:
        Copy();
        break;
    case Command::Cut:
        Cut();
        break;
    case Command::Paste:
        Paste();
        break;
    case Command::PasteXSelection:
        PasteXSelection();
        break;
    case Command::SelectAll:
        SelectAll();
        // Selecting everything with the keyboard offers it for a middle-click paste.
        OfferSelection();
        break;
    case Command::DeletePreviousWord:
        DeletePreviousWord();
        break;
    case Command::DeleteNextWord:
        DeleteNextWord();
        break;
    case Command::DeleteNextCharacter:
        DeleteNextCharacter();
        break;
    case Command::DeletePreviousCharacter:
        DeletePreviousCharacter();
        break;
    case Command::InsertParagraphBreak:
        InsertParagraphBreak();
        break;
    case Command::InsertLineBreak:
        InsertLineBreak();
        break;
    case Command::DeleteToEndOfParagraph:
        DeleteToEndOfParagraph();
        break;
    default:
        break;
    }
}

void EditingController::MoveBy(Command command)
{
    const bool select = Selects(command);
    const Command move = MoveOf(command);
    const layout::TextDocument& text = document_;
    layout::Position target = position_;
    bool keepColumn = false;
    switch (move) {
    case Command::MoveNextChar:
        target = HasSelection() && !select ? SelectionEnd() : NextCursorPosition(text, position_);
        break;
    case Command::MovePreviousChar:
        target = HasSelection() && !select ? SelectionStart() : PreviousCursorPosition(text, position_);
        break;
    case Command::MoveNextWord:
        target = NextWordPosition(text, position_);
        break;
    case Command::MovePreviousWord:
        target = PreviousWordPosition(text, position_);
        break;
    case Command::MoveNextLine:
    case Command::MovePreviousLine: {
        const bool down = move == Command::MoveNextLine;
        const std::optional<layout::Position> moved = VerticalMove(down ? 1 : -1);
        // On the first or last line: with Shift the selection reaches the text's start or
        // end; without, the caret cannot move and the selection stays.
        if (!moved && !select) {
            emit RevealCaret();
            OfferSelection();
            return;
        }
        target = moved ? *moved : (down ? document_.Length() : 0);
        // Selecting to the text's start or end is a move there, which sets the column anew.
        keepColumn = moved.has_value();
        break;
    }
    case Command::MoveNextPage:
    case Command::MovePreviousPage: {
        // A page is the view's height: the caret moves at least that far, to a whole line, and
        // the view scrolls by a page, unless the caret reached the first or last line.
        const qreal page = pageHeight_ * (move == Command::MoveNextPage ? 1 : -1);
        keepColumn = true;
        const PageMove moved = MoveByPage(page);
        if (moved.position == position_) {
            emit RevealCaret();
            if (select)
                OfferSelection();
            return;
        }
        target = moved.position;
        if (moved.scrolls)
            emit ScrollBy(int(std::lround(page)));
        break;
    }
    case Command::MoveLineStart:
        target = LineStartPosition(layout_, position_);
        break;
    case Command::MoveLineEnd:
        target = LineEndPosition(text, layout_, position_);
        break;
    case Command::MoveDocumentStart:
        target = 0;
        break;
    case Command::MoveDocumentEnd:
        target = document_.Length();
        break;
    case Command::MoveBlockStart:
        target = document_.ParagraphAt(position_).first;
        break;
    case Command::MoveBlockEnd:
        target = document_.ParagraphAt(position_).second;
        break;
    default:
        return;
    }
    MoveCaret(target, select, keepColumn);
    // A selection left by a moving key is offered for a middle-click paste, as one made with
    // the mouse is, also when the key could not move it (as QTextEdit does; the page keys only
    // when they select).
    if (select || (move != Command::MoveNextPage && move != Command::MovePreviousPage))
        OfferSelection();
}

void EditingController::DeletePreviousWord()
{
    if (HasSelection())
        RemoveSelectedText();
    else
        Edit(PreviousWordPosition(document_, position_), position_, QString(), nullptr, MergeKind::Other);
}

void EditingController::DeleteNextWord()
{
    if (HasSelection())
        RemoveSelectedText();
    else
        Edit(position_, NextWordPosition(document_, position_), QString(), nullptr, MergeKind::Other);
}

void EditingController::DeleteNextCharacter()
{
    if (HasSelection())
        RemoveSelectedText();
    else if (position_ < document_.Length())
        Edit(position_, NextCursorPosition(document_, position_), QString(), nullptr, MergeKind::Delete);
    else
        columnX_ = -1; // nothing to delete, yet the stock cursor takes its column anew
}

void EditingController::DeletePreviousCharacter()
{
    if (HasSelection()) {
        RemoveSelectedText();
    } else if (position_ > 0) {
        // One code point back, so that a combining mark goes alone, as in the stock pane.
        layout::Position from = position_ - 1;
        if (from > 0 && document_.CharacterAt(from).isLowSurrogate()
            && document_.CharacterAt(from - 1).isHighSurrogate())
            --from;
        Edit(from, position_, QString(), nullptr, MergeKind::Backspace);
    }
}

void EditingController::DeleteToEndOfParagraph()
{
    // As the stock pane does it: from the anchor to the end of the caret's paragraph, so
    // that with a selection the caret's end moves there first.
    const layout::Position end = document_.ParagraphAt(position_).second;
    if (anchor_ == end)
        MoveCaret(end, false);
    else
        Edit(std::min(anchor_, end), std::max(anchor_, end), QString(), nullptr, MergeKind::Other);
}

void EditingController::InsertParagraphBreak()
{
    // Over a selection whose caret end stands in an empty paragraph, the new paragraph takes
    // the plain format, as in QTextEdit (that paragraph's own size goes with the selection).
    const auto [start, end] = document_.ParagraphAt(position_);
    if (HasSelection() && start == end) {
        const QTextCharFormat plain;
        Edit(SelectionStart(), SelectionEnd(), QString(QChar::ParagraphSeparator), &plain, MergeKind::Other);
        return;
    }
    Edit(SelectionStart(), SelectionEnd(), QString(QChar::ParagraphSeparator), nullptr, MergeKind::Other);
}

void EditingController::InsertLineBreak()
{
    Edit(SelectionStart(), SelectionEnd(), QString(QChar::LineSeparator), nullptr, MergeKind::Typing);
}

std::optional<std::pair<layout::Position, layout::Position>> EditingController::Replace(const EditRequest& request)
{
    SettleOffer();
    layout::Position from = std::clamp<layout::Position>(request.from, 0, document_.Length());
    layout::Position to = std::clamp<layout::Position>(request.to, 0, document_.Length());
    if (from > to)
        std::swap(from, to);
    const bool latin1 = !request.latin1.bytes.isNull();
    if (from == to && request.fragment == nullptr && (latin1 ? request.latin1.Size() == 0 : request.text.isEmpty()))
        return std::nullopt;
    layout::TextDocument::Edit edit {.from = from,
        .to = to,
        .text = request.text,
        .fragment = request.fragment,
        // As the stock editor: typed text takes the format at the caret (either end of the selection).
        .format = request.format != nullptr ? *request.format : document_.CharFormatAt(std::clamp(position_, from, to)),
        .kind = request.kind,
        .formatAfterRemoval = request.format == nullptr && request.formatFrom == FormatFrom::AfterRemoval,
        .movedFrom = request.movedFrom,
        .movedTo = request.movedTo,
        .latin1 = request.latin1};
    emit EditStarting(request.fragment != nullptr ? 0 : latin1 ? request.latin1.Size() : request.text.size());
    const auto finished = qScopeGuard([this] { emit EditFinished(); });
    return document_.Replace(edit);
}

void EditingController::Edit(const EditRequest& request)
{
    columnX_ = -1;
    const std::optional<std::pair<layout::Position, layout::Position>> done = Replace(request);
    if (!done)
        return;
    SetSelection(done->second, done->second);
    emit RevealCaret();
}

void EditingController::Edit(layout::Position from, layout::Position to, const QString& text,
    const QTextCharFormat* format, MergeKind kind, FormatFrom formatFrom)
{
    Edit({.from = from, .to = to, .text = text, .format = format, .kind = kind, .formatFrom = formatFrom});
}

void EditingController::InsertText(const QString& text, const QTextCharFormat& format)
{
    Edit(SelectionStart(), SelectionEnd(), text, &format, MergeKind::Other);
}

void EditingController::InsertText(const layout::Latin1Text& text, const QTextCharFormat& format)
{
    Edit({.from = SelectionStart(),
        .to = SelectionEnd(),
        .text = QString(),
        .format = &format,
        .kind = MergeKind::Other,
        .latin1 = text});
}

void EditingController::InsertFragment(const QTextDocumentFragment& fragment)
{
    Edit({.from = SelectionStart(),
        .to = SelectionEnd(),
        .text = QString(),
        .fragment = &fragment,
        .format = nullptr,
        .kind = MergeKind::Insertion});
}

void EditingController::RemoveSelectedText()
{
    if (HasSelection())
        Edit(SelectionStart(), SelectionEnd(), QString(), nullptr, MergeKind::Other);
}

void EditingController::Undo()
{
    StepHistory(false);
}

void EditingController::Redo()
{
    StepHistory(true);
}

void EditingController::StepHistory(bool forward)
{
    SettleOffer();
    if (forward)
        document_.Redo();
    else
        document_.Undo();
    emit RevealCaret();
}

void EditingController::Copy()
{
    if (HasSelection())
        QGuiApplication::clipboard()->setMimeData(CreateMimeData(SelectionStart(), SelectionEnd()));
}

void EditingController::Cut()
{
    if (!HasSelection())
        return;
    Copy();
    RemoveSelectedText();
}

void EditingController::Paste()
{
    InsertFromMimeData(QGuiApplication::clipboard()->mimeData());
}

void EditingController::PasteXSelection()
{
    InsertFromMimeData(QGuiApplication::clipboard()->mimeData(QClipboard::Selection));
}

void EditingController::DeleteSelection()
{
    RemoveSelectedText();
}

void EditingController::SelectAll()
{
    SetSelection(0, document_.Length());
}

QMimeData* EditingController::CreateMimeData(layout::Position from, layout::Position to) const
{
    auto* data = new QMimeData;
    // Rich text keeps its sizes through html, as the stock pane copies it: as a fragment, whose
    // html names no document font, so that pasted text takes no family, weight or slant that
    // its own format leaves to the document.
    data->setHtml(document_.Copy(from, to).toHtml());
    QString plain = document_.Text(from, to);
    plain.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    plain.replace(QChar::LineSeparator, QLatin1Char('\n'));
    data->setText(plain);
    return data;
}

QTextDocumentFragment EditingController::FragmentFromMimeData(const QMimeData* source) const
{
    if (!source->hasHtml())
        return QTextDocumentFragment::fromPlainText(source->text());
    // Parsed in a document of its own, with the pane's default font for what the html leaves
    // unset: the pane's document only takes the reduced fragment.
    QTextDocument parsing;
    parsing.setDefaultFont(document_.DefaultFont());
    return layout::TextDocument::PlainParagraphs(QTextDocumentFragment::fromHtml(source->html(), &parsing));
}

bool EditingController::CanInsertFromMimeData(const QMimeData* source)
{
    return source != nullptr && (source->hasHtml() || source->hasText());
}

void EditingController::InsertFromMimeData(const QMimeData* source)
{
    if (!CanInsertFromMimeData(source))
        return;
    if (source->hasHtml()) {
        InsertFragment(FragmentFromMimeData(source));
    } else {
        Edit(SelectionStart(), SelectionEnd(), source->text(), nullptr, MergeKind::Paste, FormatFrom::AfterRemoval);
    }
}

void EditingController::OfferSelection()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!HasSelection() || !clipboard->supportsSelection())
        return;
    const QPointer<EditingController> controller(this);
    auto* offer = new OfferedSelection(
        [controller](layout::Position from, layout::Position to) {
            return controller ? controller->CreateMimeData(from, to) : new QMimeData;
        },
        SelectionStart(), SelectionEnd());
    clipboard->setMimeData(offer, QClipboard::Selection);
    offered_ = offer;
}

void EditingController::SettleOffer()
{
    if (offered_)
        static_cast<OfferedSelection*>(offered_.data())->Make();
    offered_ = nullptr;
}

} // namespace textview
