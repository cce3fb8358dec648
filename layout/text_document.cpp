// The pane's text: a piece table of characters and formats (TextBuffer), an undo history of
// the pieces each edit removed and inserted, and the model of the stock editor's undo store
// that decides which edits join one undo step. Rich text from outside is parsed by Qt's own
// document classes and reduced here, at the edge.
//
// Undo merging: the stock editor's document merges an edit into the undo step before it only
// when the edit is joined to that step's edit block, which it allows where its store of
// characters stays continuous. Each edit here decides what that document would have merged
// (see MergeKind and UndoTail), and keeps what it needs to decide that: the last step's tail,
// one per undo step below it (found again by undo and redo), and the seams where that store
// would not be continuous.

#include "layout/text_document.h"

#include <QScopeGuard>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <utility>

namespace layout {

namespace {

// The most seams (where edits left the stock document's store discontinuous) a document keeps.
constexpr std::size_t MaxSeams = 4096;

// The margin the stock editor's document keeps around its text.
constexpr qreal StockDocumentMargin = 4;

// Text longer than this is handed to a visitor in pieces converted one at a time.
constexpr qsizetype VisitChunk = 1 << 14;

// A QTextDocument for parsing and building fragments, without undo.
void MakeScratch(QTextDocument& document)
{
    document.setUndoRedoEnabled(false);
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

TextDocument::TextDocument(QObject* parent) : QObject(parent) {}

TextDocument::~TextDocument() = default;

std::unique_ptr<TextDocument> TextDocument::Clone() const
{
    auto copy = std::make_unique<TextDocument>();
    copy->buffer_ = buffer_;
    copy->defaultFont_ = defaultFont_;
    copy->defaultTextOption_ = defaultTextOption_;
    return copy;
}

Position TextDocument::Length() const
{
    return Position(buffer_.Length());
}

QString TextDocument::Text(Position from, Position to) const
{
    QString out;
    from = std::clamp<Position>(from, 0, Length());
    to = std::clamp<Position>(to, 0, Length());
    if (from < to) {
        out.reserve(qsizetype(to - from));
        buffer_.Read(from, to, out);
    }
    return out;
}

QString TextDocument::ToPlainText() const
{
    QString text = Text(0, Length());
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

void TextDocument::VisitText(Position from, Position to, const std::function<void(QStringView)>& visit) const
{
    QString converted;
    buffer_.Visit(from, to, [&](const TextBuffer::Stretch& stretch) {
        if (stretch.isBreak) {
            const QChar separator = QChar::ParagraphSeparator;
            visit(QStringView(&separator, 1));
        } else if (!stretch.utf16.isEmpty()) {
            visit(stretch.utf16);
        } else {
            // 8-bit text is widened a bounded piece at a time.
            QLatin1StringView rest = stretch.latin1;
            while (!rest.isEmpty()) {
                const qsizetype take = std::min(rest.size(), VisitChunk);
                converted.clear();
                converted.append(rest.first(take));
                visit(converted);
                rest = rest.sliced(take);
            }
        }
        return true;
    });
}

TextDocument::StoredText TextDocument::Stored(Position from, Position to) const
{
    StoredText stored;
    buffer_.Visit(from, to, [&](const TextBuffer::Stretch& stretch) {
        if (!stretch.isBreak) {
            stored.latin1 = stretch.latin1;
            stored.utf16 = stretch.utf16;
        }
        return false;
    });
    return stored;
}

QChar TextDocument::CharacterAt(Position position) const
{
    if (position < 0 || position >= Length())
        return position == Length() ? QChar::ParagraphSeparator : QChar();
    return QChar(buffer_.At(position));
}

int TextDocument::ParagraphCount() const
{
    return int(buffer_.ParagraphCount());
}

int TextDocument::ParagraphIndexAt(Position position) const
{
    return int(buffer_.ParagraphIndexAt(position));
}

std::pair<Position, Position> TextDocument::Paragraph(int index) const
{
    return {Position(buffer_.ParagraphStart(index)), Position(buffer_.ParagraphEnd(index))};
}

std::pair<Position, Position> TextDocument::ParagraphAt(Position position) const
{
    return Paragraph(ParagraphIndexAt(position));
}

QTextCharFormat TextDocument::ParagraphFormat(int index) const
{
    return buffer_.Format(buffer_.ParagraphFormat(index));
}

void TextDocument::VisitFormats(Position from, Position to,
    const std::function<void(Position start, Position end, const QTextCharFormat& format)>& visit) const
{
    Position runStart = -1;
    Position runEnd = -1;
    int runFormat = -1;
    buffer_.Visit(from, to, [&](const TextBuffer::Stretch& stretch) {
        if (stretch.isBreak)
            return false;
        if (stretch.format == runFormat && stretch.start == runEnd) {
            runEnd += Position(stretch.length);
            return true;
        }
        if (runFormat >= 0)
            visit(runStart, runEnd, buffer_.Format(runFormat));
        runStart = Position(stretch.start);
        runEnd = Position(stretch.start + stretch.length);
        runFormat = stretch.format;
        return true;
    });
    if (runFormat >= 0)
        visit(runStart, runEnd, buffer_.Format(runFormat));
}

QTextCharFormat TextDocument::CharFormatAt(Position position) const
{
    position = std::clamp<Position>(position, 0, Length());
    const int paragraph = ParagraphIndexAt(position);
    const auto [start, end] = Paragraph(paragraph);
    if (start == end)
        return ParagraphFormat(paragraph);
    return buffer_.Format(buffer_.FormatAt(position == start ? position : position - 1));
}

QFont TextDocument::DefaultFont() const
{
    return defaultFont_;
}

QFont TextDocument::Font(const QTextCharFormat& format) const
{
    const QFont own = format.font();
    QFont font = own.resolve(defaultFont_);
    font.setResolveMask(own.resolveMask());
    return font;
}

void TextDocument::SetDefaultFont(const QFont& font)
{
    defaultFont_ = font;
}

QTextOption TextDocument::DefaultTextOption() const
{
    return defaultTextOption_;
}

void TextDocument::SetDefaultTextOption(const QTextOption& option)
{
    defaultTextOption_ = option;
}

qreal TextDocument::DocumentMargin() const
{
    return StockDocumentMargin;
}

QTextDocumentFragment TextDocument::Copy(Position from, Position to) const
{
    from = std::clamp<Position>(from, 0, Length());
    to = std::clamp<Position>(to, 0, Length());
    if (from > to)
        std::swap(from, to);
    QTextDocument copy;
    copy.setDefaultFont(defaultFont_);
    MakeScratch(copy);
    QTextCursor cursor(&copy);
    cursor.beginEditBlock();
    // A range that ends where a paragraph starts holds the break before it: that paragraph
    // is copied too, empty, so that the break is.
    const int first = ParagraphIndexAt(from);
    const int last = ParagraphIndexAt(to);
    for (int paragraph = first; paragraph <= last; ++paragraph) {
        if (paragraph > first)
            cursor.insertBlock(QTextBlockFormat(), ParagraphFormat(paragraph));
        else
            cursor.setBlockCharFormat(ParagraphFormat(paragraph));
        const auto [start, end] = Paragraph(paragraph);
        VisitFormats(std::max(start, from), std::min(end, to),
            [&](Position runStart, Position runEnd, const QTextCharFormat& format) {
                cursor.insertText(Text(runStart, runEnd), format);
            });
    }
    cursor.endEditBlock();
    return QTextDocumentFragment(&copy);
}

QTextDocumentFragment TextDocument::PlainParagraphs(const QTextDocumentFragment& rich)
{
    QTextDocument source;
    MakeScratch(source);
    QTextCursor(&source).insertFragment(rich);
    QTextDocument plain;
    MakeScratch(plain);
    QTextCursor cursor(&plain);
    cursor.beginEditBlock();
    bool first = true;
    AppendPlainParagraphs(source.rootFrame()->begin(), cursor, first);
    cursor.endEditBlock();
    return QTextDocumentFragment(&plain);
}

TextBuffer::Span TextDocument::SpanOf(const Edit& edit, int format)
{
    if (!edit.latin1.bytes.isNull())
        return buffer_.Make(
            {.utf16 = {}, .latin1 = edit.latin1.bytes, .from = edit.latin1.from, .size = edit.latin1.size}, format);
    return buffer_.Make({.utf16 = edit.text, .latin1 = {}}, format);
}

void TextDocument::ChangeRange::Add(Position at, Position removed, Position added)
{
    // Merged as the stock document merges the changes of one edit block into one notice.
    if (from < 0) {
        from = at;
        oldLength = removed;
        newLength = added;
        return;
    }
    // A removal and an insertion at one place, one after the other.
    for (const auto& [change, sign] : {std::pair {removed, -1}, std::pair {added, 1}}) {
        if (change == 0)
            continue;
        const Position gone = sign < 0 ? change : 0;
        const Position come = sign > 0 ? change : 0;
        Position diff = 0;
        if (at + gone < from)
            diff = from - at - gone;
        else if (at > from + newLength)
            diff = at - (from + newLength);
        const Position overlapStart = std::max(at, from);
        const Position overlapEnd = std::min(at + gone, from + newLength);
        const Position removedInside = std::max<Position>(0, overlapEnd - overlapStart);
        from = std::min(from, at);
        oldLength += gone - removedInside + diff;
        newLength += come - removedInside + diff;
    }
}

TextDocument::Step* TextDocument::StepForEdit(bool join)
{
    if (!undoEnabled_)
        return nullptr;
    // A new edit ends what could be redone.
    history_.resize(undoTop_);
    if (!join || history_.empty()) {
        history_.emplace_back();
        ++undoTop_;
    }
    return &history_.back();
}

void TextDocument::Apply(Position from, Position to, const TextBuffer::Span& with, Step* step, ChangeRange& change)
{
    if (from == to && with.IsEmpty())
        return;
    Operation operation {.from = from, .removed = {}, .inserted = with};
    if (step != nullptr && from < to)
        operation.removed = buffer_.Extract(from, to);
    buffer_.Replace(from, to, with);
    change.Add(from, to - from, Position(with.Length()));
    if (step != nullptr)
        step->operations.push_back(std::move(operation));
}

void TextDocument::Notify(const ChangeRange& change, bool fromHistory)
{
    if (change.from < 0)
        return;
    NoteChangeForUndo(change.from, change.oldLength, change.newLength, fromHistory);
    TextChange notice {.from = change.from,
        .removed = change.oldLength,
        .added = change.newLength,
        .inserted = {},
        .fromHistory = fromHistory};
    if (insertingAt_ == change.from && inserting_.size() == change.newLength && change.newLength > 0)
        notice.inserted = inserting_;
    emit Changed(notice);
}

std::optional<std::pair<Position, Position>> TextDocument::Replace(const Edit& edit)
{
    Position from = std::clamp<Position>(edit.from, 0, Length());
    Position to = std::clamp<Position>(edit.to, 0, Length());
    if (from > to)
        std::swap(from, to);
    const QString& text = edit.text;
    const bool latin1 = !edit.latin1.bytes.isNull();
    const QTextDocumentFragment* fragment = edit.fragment;
    const bool noText = fragment == nullptr && (latin1 ? edit.latin1.Size() == 0 : text.isEmpty());
    // Nothing to remove and nothing to insert (a word deletion at the text's end) changes
    // nothing: typing on still joins the insertion before it.
    if (from == to && noText)
        return std::nullopt;
    MergeKind kind = edit.kind;
    if (kind == MergeKind::Typing && from != to)
        kind = MergeKind::Insertion;
    QTextCharFormat insertFormat = edit.format;
    // One undo step takes what the stock editor's document would merge into one: typing
    // after an insertion that ends where it starts (and nothing stored in between), a
    // removal beside a removal of text stored next to it.
    const bool tailHolds = undoTail_.undoSteps == UndoSteps() && undoTail_.changes == changesSeen_;
    UndoTail tail;
    bool join = false;
    if (kind == MergeKind::Typing || kind == MergeKind::Insertion || kind == MergeKind::Paste) {
        join = kind == MergeKind::Typing && tailHolds && undoTail_.kind == UndoTail::Kind::Insertion
            && undoTail_.position == from && undoTail_.appended == appended_ && undoTail_.format == insertFormat;
        tail.kind = UndoTail::Kind::Insertion;
    } else if ((kind == MergeKind::Backspace || kind == MergeKind::Delete) && noText && from < to
               && ParagraphIndexAt(from) == ParagraphIndexAt(to)) {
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
    // A Compute's result line is laid out from this string, not read back.
    if (!text.isEmpty() && fragment == nullptr && !latin1) {
        insertingAt_ = from;
        inserting_ = text;
    }
    continuesInsertion_ = join && kind == MergeKind::Typing;
    const qint64 appendedBefore = appended_;
    Step* step = StepForEdit(join);
    // An edit that changed nothing leaves no undo step, as in the stock document (a joined
    // step holds operations already).
    const auto dropEmptyStep = [&] {
        if (step != nullptr && step->operations.empty()) {
            history_.pop_back();
            --undoTop_;
            step = nullptr;
        }
    };
    ChangeRange change;
    // An edit that fails part-way (memory ran out) still reports what did change, and keeps
    // its undo step, so that later edits and undo work as before.
    bool done = false;
    const auto finish = qScopeGuard([&] {
        if (!done) {
            dropEmptyStep();
            Notify(change, false);
        }
        continuesInsertion_ = false;
        insertingAt_ = -1;
        inserting_ = {};
    });
    Position start = from;
    Position end = from;
    if (fragment != nullptr) {
        Apply(from, to, {}, step, change);
        end = InsertFragment(from, *fragment, step, change);
    } else {
        if (edit.formatAfterRemoval && from != to) {
            Apply(from, to, {}, step, change);
            to = from;
            insertFormat = CharFormatAt(from);
        }
        const TextBuffer::Span span = noText ? TextBuffer::Span() : SpanOf(edit, FormatIndex(insertFormat));
        Apply(from, to, span, step, change);
        end = from + Position(span.Length());
    }
    const Position inserted = end - start;
    if (edit.movedFrom < edit.movedTo) {
        // The moved text goes away from its old place, one undo step with its insertion.
        Position movedFrom = edit.movedFrom;
        Position movedTo = edit.movedTo;
        if (start < movedFrom) {
            movedFrom += inserted;
            movedTo += inserted;
        } else {
            start -= movedTo - movedFrom;
            end -= movedTo - movedFrom;
        }
        Apply(movedFrom, movedTo, {}, step, change);
    }
    dropEmptyStep();
    done = true;
    Notify(change, false);
    // Text that replaces as many characters reads as a change of formats, yet was added to
    // the stock document's store all the same: nothing typed before it may join what follows.
    if (inserted > 0 && appended_ == appendedBefore)
        appended_ += inserted;
    // An insertion that ends a paragraph ends with a new paragraph, which typing never joins;
    // nor does it join one that breaks a paragraph anywhere: the stock document stores a
    // second character for each break, so that what follows is no longer stored next to the
    // text. (Only typed and inserted text is read: a Compute's long text is not read again.)
    // A paste, plain or formatted, is stored a paragraph at a time, its last paragraph's text
    // last: typing on from it joins it unless the paste ended a paragraph.
    const auto breaks = [&text] {
        return std::any_of(text.begin(), text.end(),
            [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator; });
    };
    const bool endsParagraph = ParagraphAt(end).first == end;
    const bool pasted = fragment != nullptr || kind == MergeKind::Paste;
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

Position TextDocument::InsertFragment(
    Position at, const QTextDocumentFragment& fragment, Step* step, ChangeRange& change)
{
    // Parsed by Qt's document; each paragraph break takes the format of the paragraph it
    // starts, as the stock document's insertion of a fragment leaves them.
    QTextDocument source;
    MakeScratch(source);
    QTextCursor(&source).insertFragment(fragment);
    Position position = at;
    bool first = true;
    for (QTextBlock block = source.begin(); block.isValid(); block = block.next()) {
        if (!first) {
            const TextBuffer::Span mark = buffer_.Make(
                {.utf16 = QString(QChar::ParagraphSeparator), .latin1 = {}}, FormatIndex(block.charFormat()));
            Apply(position, position, mark, step, change);
            position += 1;
        }
        first = false;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment piece = it.fragment();
            if (!piece.isValid() || piece.length() == 0)
                continue;
            QString text = piece.text();
            text.remove(QChar::ObjectReplacementCharacter);
            if (text.isEmpty())
                continue;
            const TextBuffer::Span span = buffer_.Make({.utf16 = text, .latin1 = {}}, FormatIndex(piece.charFormat()));
            Apply(position, position, span, step, change);
            position += Position(span.Length());
        }
    }
    return position;
}

void TextDocument::SetPlainText(const QString& text)
{
    history_.clear();
    undoTop_ = 0;
    ReplaceAll(text);
    undoTail_ = {};
    undoTails_.clear();
}

void TextDocument::Clear()
{
    const UndoPause pause(*this);
    ReplaceAll(QString());
}

void TextDocument::ReplaceAll(const QString& text)
{
    ChangeRange change;
    const Position before = Length();
    buffer_.Clear();
    buffer_.SetFirstParagraphFormat(0);
    const TextBuffer::Span span = buffer_.Make({.utf16 = text, .latin1 = {}}, 0);
    buffer_.Replace(0, 0, span);
    change.Add(0, before, Position(span.Length()));
    Notify(change, false);
}

void TextDocument::NoteChangeForUndo(Position from, Position removed, Position added, bool fromHistory)
{
    ++changesSeen_;
    if (!fromHistory && removed != added)
        appended_ += added;
    UpdateSeams(from, removed, added, fromHistory);
}

void TextDocument::SetUndoTail(UndoTail tail)
{
    tail.undoSteps = UndoSteps();
    tail.changes = changesSeen_;
    undoTail_ = tail;
    undoTails_.resize(std::size_t(tail.undoSteps) + 1);
    undoTails_.back() = tail;
}

void TextDocument::UpdateSeams(Position from, Position removed, Position added, bool fromHistory)
{
    std::vector<Position> seams;
    seams.reserve(seams_.size() + 2);
    const auto add = [&](Position seam) {
        if (seams.empty() || seams.back() < seam)
            seams.push_back(seam);
    };
    // An insertion (other than typing on from the last one) and the join a removal leaves
    // are seams; undo and redo put back what was stored before.
    const bool seamAtFrom = !fromHistory && !continuesInsertion_ && (removed > 0 || added > 0);
    const bool seamAfter = !fromHistory && added > 0;
    bool placed = false;
    for (Position seam : seams_) {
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

bool TextDocument::StoredTogether(Position position) const
{
    // Neighbours in the stock document's store: one format run of one paragraph, with no seam
    // between them.
    if (std::binary_search(seams_.begin(), seams_.end(), position + 1))
        return false;
    if (position < 0 || position + 1 >= ParagraphAt(position).second)
        return false;
    return buffer_.FormatAt(position) == buffer_.FormatAt(position + 1);
}

void TextDocument::Undo()
{
    StepHistory(false);
}

void TextDocument::Redo()
{
    StepHistory(true);
}

void TextDocument::StepHistory(bool forward)
{
    if (forward ? undoTop_ >= history_.size() : undoTop_ == 0)
        return;
    Step& step = history_[forward ? undoTop_ : undoTop_ - 1];
    ChangeRange change;
    if (forward) {
        for (const Operation& operation : step.operations) {
            buffer_.Replace(operation.from, operation.from + operation.removed.Length(), operation.inserted);
            change.Add(
                Position(operation.from), Position(operation.removed.Length()), Position(operation.inserted.Length()));
        }
        ++undoTop_;
    } else {
        for (auto it = step.operations.rbegin(); it != step.operations.rend(); ++it) {
            buffer_.Replace(it->from, it->from + it->inserted.Length(), it->removed);
            change.Add(Position(it->from), Position(it->inserted.Length()), Position(it->removed.Length()));
        }
        --undoTop_;
    }
    Notify(change, true);
    RecallUndoTail();
}

void TextDocument::RecallUndoTail()
{
    // Back at an undo step made here: later typing may join it as before.
    const int steps = UndoSteps();
    undoTail_ = std::size_t(steps) < undoTails_.size() ? undoTails_[std::size_t(steps)] : UndoTail {};
    undoTail_.undoSteps = steps;
    undoTail_.changes = changesSeen_;
}

bool TextDocument::CanUndo() const
{
    return undoTop_ > 0;
}

bool TextDocument::CanRedo() const
{
    return undoTop_ < history_.size();
}

int TextDocument::UndoSteps() const
{
    return int(undoTop_);
}

bool TextDocument::UndoEnabled() const
{
    return undoEnabled_;
}

void TextDocument::ClearRedo()
{
    history_.resize(undoTop_);
}

TextDocument::UndoPause::UndoPause(TextDocument& document) : document_(document)
{
    // The history empties, as the stock document's does when its undo is switched off.
    document_.undoEnabled_ = false;
    document_.history_.clear();
    document_.undoTop_ = 0;
}

TextDocument::UndoPause::~UndoPause()
{
    document_.undoEnabled_ = true;
}

} // namespace layout
