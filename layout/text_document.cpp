// The pane's text: the document behind it with everything that depends on how Qt stores rich
// text (the listener in the layout slot, edits inside edit blocks, reading in place, the model
// of the undo store that decides which edits join one undo step, reducing rich text from
// outside).
// Reading in place (the one code that uses Qt's private document class) is here too, behind
// Text and VisitText, which are all the layout, the RTF writer and the printer read.
//
// Undo merging: the document merges an edit into the undo step before it only when the edit is
// joined to that step's edit block, so each edit here decides what the stock editor's document
// would have merged (see MergeKind and UndoTail), and keeps what it needs to decide that: the
// last step's tail, one per undo step below it (found again by undo and redo), and the seams
// where the document's store of characters is not continuous.

#include "layout/text_document.h"

#include <QAbstractTextDocumentLayout>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
// The one use of Qt's internals: the document's text read straight from its buffer.
#include <QtGui/private/qtextdocument_p.h>

#include <algorithm>
#include <utility>

namespace layout {

namespace {

// The most seams (where edits left the document's store discontinuous) a document keeps.
constexpr std::size_t MaxSeams = 4096;

// Where a QTextDocument keeps its TextDocument.
constexpr char OwnerProperty[] = "layout::TextDocument";

// A document layout that lays out and paints nothing. A QTextDocument reports its edits
// (contentsChange) only while it has a layout, and Qt's own would lay every paragraph out
// again; this one sits in the layout slot so that editing stays cheap.
class NullDocumentLayout : public QAbstractTextDocumentLayout {
public:
    explicit NullDocumentLayout(QTextDocument* document) : QAbstractTextDocumentLayout(document) {}

    void draw(QPainter*, const PaintContext&) override {}
    int hitTest(const QPointF&, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame*) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock&) const override { return {}; }

protected:
    void documentChanged(int, int, int) override {}
};

// Hands the text between two positions inside one paragraph to visit, in order, as views
// into the document's own text buffer: nothing is copied. No QTextCursor: outside an edit
// block a cursor asks the paragraph's own QTextLayout where it stands, and Qt itemizes the
// whole paragraph for that (0.4 s for 10^7 characters).
void VisitStored(const QTextDocument& document, int from, int to, const std::function<void(QStringView)>& visit)
{
    const QTextDocumentPrivate* d = QTextDocumentPrivate::get(&document);
    const QString buffer = d->buffer();
    for (int p = from; p < to;) {
        const QTextDocumentPrivate::FragmentIterator piece = d->find(p);
        const int offset = p - piece.position();
        const int take = std::min(to - p, piece.size() - offset);
        visit(QStringView(buffer).mid(piece.value()->stringPosition + offset, take));
        p += take;
    }
}

// The text between two positions, paragraph breaks as U+2029, read from the document's
// fragments alone. A fragment as the public API gives it may join pieces of the buffer that
// lie apart: VisitStored walks them, so a read costs the range it reads, whatever the size
// of the fragment around it.
QString ReadText(const QTextDocument& document, int from, int to)
{
    QString out;
    if (to <= from)
        return out;
    out.reserve(to - from);
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() >= to)
                break;
            const int start = std::max(fragment.position(), from);
            const int end = std::min(fragment.position() + fragment.length(), to);
            if (start < end)
                VisitStored(document, start, end, [&out](QStringView piece) { out += piece; });
        }
        const int separator = block.position() + block.length() - 1;
        if (separator >= from && separator < to)
            out += QChar::ParagraphSeparator;
    }
    return out;
}

// An empty document of the reader's own, edited only here.
void MakeScratch(QTextDocument& document)
{
    document.setUndoRedoEnabled(false);
    document.setDocumentLayout(new NullDocumentLayout(&document));
}

// Copies a range of a document, with its character and paragraph formats, into an empty one.
void CopyRange(const QTextDocument& source, int from, int to, QTextDocument& target)
{
    target.setDefaultFont(source.defaultFont());
    MakeScratch(target);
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

TextDocument::TextDocument(QObject* parent)
    : QObject(parent), owned_(std::make_unique<QTextDocument>()), document_(owned_.get())
{
    Init();
}

TextDocument::TextDocument(QTextDocument& document, Attach) : QObject(&document), document_(&document)
{
    Init();
}

TextDocument::~TextDocument()
{
    // The document goes first, telling no one.
    disconnect(document_, nullptr, this, nullptr);
    owned_.reset();
}

void TextDocument::Init()
{
    document_->setProperty(OwnerProperty, QVariant::fromValue<QObject*>(this));
    document_->setDocumentLayout(new NullDocumentLayout(document_));
    connect(document_, &QTextDocument::contentsChange, this, &TextDocument::OnContentsChange);
}

TextDocument& TextDocument::Of(QTextDocument& document)
{
    // (A copy made by QTextDocument::clone has no properties; the check is for any other copy.)
    auto* found = qobject_cast<TextDocument*>(document.property(OwnerProperty).value<QObject*>());
    if (found != nullptr && found->document_ == &document)
        return *found;
    return *new TextDocument(document, Attach {});
}

std::unique_ptr<TextDocument> TextDocument::Clone() const
{
    auto copy = std::make_unique<TextDocument>();
    // The copy's own document replaces the empty one it was made with.
    copy->disconnect(copy->document_, nullptr, copy.get(), nullptr);
    copy->owned_.reset(document_->clone());
    copy->document_ = copy->owned_.get();
    copy->document_->setUndoRedoEnabled(true);
    copy->document_->clearUndoRedoStacks();
    copy->Init();
    return copy;
}

Position TextDocument::Length() const
{
    return document_->characterCount() - 1;
}

QString TextDocument::Text(Position from, Position to) const
{
    return ReadText(
        *document_, int(std::clamp<Position>(from, 0, Length())), int(std::clamp<Position>(to, 0, Length())));
}

QString TextDocument::ToPlainText() const
{
    return document_->toPlainText();
}

void TextDocument::VisitText(Position from, Position to, const std::function<void(QStringView)>& visit) const
{
    VisitStored(*document_, int(from), int(to), visit);
}

QChar TextDocument::CharacterAt(Position position) const
{
    return document_->characterAt(int(position));
}

int TextDocument::ParagraphCount() const
{
    return document_->blockCount();
}

int TextDocument::ParagraphIndexAt(Position position) const
{
    return document_->findBlock(int(std::clamp<Position>(position, 0, Length()))).blockNumber();
}

std::pair<Position, Position> TextDocument::Paragraph(int index) const
{
    const QTextBlock block = document_->findBlockByNumber(index);
    return {block.position(), block.position() + block.length() - 1};
}

std::pair<Position, Position> TextDocument::ParagraphAt(Position position) const
{
    const QTextBlock block = document_->findBlock(int(position));
    return {block.position(), block.position() + block.length() - 1};
}

QTextCharFormat TextDocument::ParagraphFormat(int index) const
{
    return document_->findBlockByNumber(index).charFormat();
}

void TextDocument::VisitFormats(Position from, Position to,
    const std::function<void(Position start, Position end, const QTextCharFormat& format)>& visit) const
{
    const QTextBlock block = document_->findBlock(int(from));
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const Position start = std::max<Position>(fragment.position(), from);
        const Position end = std::min<Position>(fragment.position() + fragment.length(), to);
        if (start < end)
            visit(start, end, fragment.charFormat());
    }
}

QTextCharFormat TextDocument::CharFormatAt(Position position) const
{
    const QTextBlock block = document_->findBlock(int(position));
    const int at = int(position == block.position() ? position : position - 1);
    if (block.length() > 1) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.contains(at))
                return fragment.charFormat();
        }
    }
    return block.charFormat();
}

QFont TextDocument::DefaultFont() const
{
    return document_->defaultFont();
}

void TextDocument::SetDefaultFont(const QFont& font)
{
    document_->setDefaultFont(font);
}

QTextOption TextDocument::DefaultTextOption() const
{
    return document_->defaultTextOption();
}

void TextDocument::SetDefaultTextOption(const QTextOption& option)
{
    document_->setDefaultTextOption(option);
}

qreal TextDocument::DocumentMargin() const
{
    return document_->documentMargin();
}

QTextDocumentFragment TextDocument::Copy(Position from, Position to) const
{
    QTextDocument copy;
    CopyRange(*document_, int(from), int(to), copy);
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

std::optional<std::pair<Position, Position>> TextDocument::Replace(const Edit& edit)
{
    int from = int(std::clamp<Position>(edit.from, 0, Length()));
    int to = int(std::clamp<Position>(edit.to, 0, Length()));
    if (from > to)
        std::swap(from, to);
    const QString& text = edit.text;
    const QTextDocumentFragment* fragment = edit.fragment;
    // Nothing to remove and nothing to insert (a word deletion at the text's end) changes
    // nothing: typing on still joins the insertion before it.
    if (from == to && fragment == nullptr && text.isEmpty())
        return std::nullopt;
    MergeKind kind = edit.kind;
    if (kind == MergeKind::Typing && from != to)
        kind = MergeKind::Insertion;
    QTextCharFormat insertFormat = edit.format;
    // One undo step takes what the stock editor's document would merge into one: typing
    // after an insertion that ends where it starts (and nothing stored in between), a
    // removal beside a removal of text stored next to it.
    const bool tailHolds = undoTail_.undoSteps == document_->availableUndoSteps() && undoTail_.changes == changesSeen_;
    UndoTail tail;
    bool join = false;
    if (kind == MergeKind::Typing || kind == MergeKind::Insertion || kind == MergeKind::Paste) {
        join = kind == MergeKind::Typing && tailHolds && undoTail_.kind == UndoTail::Kind::Insertion
            && undoTail_.position == from && undoTail_.appended == appended_ && undoTail_.format == insertFormat;
        tail.kind = UndoTail::Kind::Insertion;
    } else if ((kind == MergeKind::Backspace || kind == MergeKind::Delete) && text.isEmpty() && fragment == nullptr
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
    // A Compute's result line is laid out from this string, not copied back out of the
    // document. The document reports the edit when the edit block ends.
    if (!text.isEmpty() && fragment == nullptr) {
        insertingAt_ = from;
        inserting_ = text;
    }
    ownChange_ = true;
    continuesInsertion_ = join && kind == MergeKind::Typing;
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
        if (blockOpen)
            cursor.endEditBlock();
        ownChange_ = false;
        continuesInsertion_ = false;
        insertingAt_ = -1;
        inserting_ = {};
    });
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    if (fragment != nullptr) {
        cursor.insertFragment(*fragment);
    } else if (text.isEmpty()) {
        cursor.removeSelectedText();
    } else {
        if (edit.formatAfterRemoval && from != to) {
            cursor.removeSelectedText();
            insertFormat = CharFormatAt(from);
        }
        cursor.insertText(text, insertFormat);
    }
    int start = from;
    int end = cursor.position();
    const int inserted = fragment != nullptr ? end - start : int(text.size());
    if (edit.movedFrom < edit.movedTo) {
        // The moved text goes away from its old place, one undo step with its insertion.
        int movedFrom = int(edit.movedFrom);
        int movedTo = int(edit.movedTo);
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
    const bool pasted = fragment != nullptr || kind == MergeKind::Paste;
    if (tail.kind == UndoTail::Kind::Insertion && !endsParagraph && (pasted ? end > start : !breaks())) {
        tail.position = end;
        tail.format = fragment != nullptr ? CharFormatAt(end) : insertFormat;
        tail.appended = appended_;
    } else if (tail.kind == UndoTail::Kind::Insertion) {
        tail.kind = UndoTail::Kind::None;
    }
    SetUndoTail(tail);
    return std::make_pair(Position(start), Position(end));
}

void TextDocument::SetPlainText(const QString& text)
{
    document_->setPlainText(text);
}

void TextDocument::Clear()
{
    const UndoPause pause(*this);
    document_->clear();
}

void TextDocument::OnContentsChange(int from, int removed, int added)
{
    const bool fromHistory = std::exchange(historyChange_, false);
    NoteChangeForUndo(from, removed, added, fromHistory);
    TextChange change {.from = from, .removed = removed, .added = added, .inserted = {}, .fromHistory = fromHistory};
    if (insertingAt_ == from && inserting_.size() == added)
        change.inserted = inserting_;
    emit Changed(change);
}

void TextDocument::NoteChangeForUndo(int from, int removed, int added, bool fromHistory)
{
    ++changesSeen_;
    if (!ownChange_) {
        undoTail_ = {};
        undoTails_.clear();
    }
    if (!fromHistory && removed != added)
        appended_ += added;
    UpdateSeams(from, removed, added, fromHistory);
}

void TextDocument::SetUndoTail(UndoTail tail)
{
    tail.undoSteps = document_->availableUndoSteps();
    tail.changes = changesSeen_;
    undoTail_ = tail;
    undoTails_.resize(std::size_t(tail.undoSteps) + 1);
    undoTails_.back() = tail;
}

void TextDocument::UpdateSeams(int from, int removed, int added, bool fromHistory)
{
    std::vector<int> seams;
    seams.reserve(seams_.size() + 2);
    const auto add = [&](int seam) {
        if (seams.empty() || seams.back() < seam)
            seams.push_back(seam);
    };
    // An insertion (other than typing on from the last one) and the join a removal leaves
    // are seams; undo and redo put back what was stored before.
    const bool seamAtFrom = !fromHistory && !continuesInsertion_ && (removed > 0 || added > 0);
    const bool seamAfter = !fromHistory && added > 0;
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

bool TextDocument::StoredTogether(int position) const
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
    historyChange_ = true;
    ownChange_ = true;
    const auto done = qScopeGuard([this] {
        ownChange_ = false;
        historyChange_ = false;
    });
    if (forward)
        document_->redo();
    else
        document_->undo();
    RecallUndoTail();
}

void TextDocument::RecallUndoTail()
{
    // Back at an undo step made here: later typing may join it as before.
    const int steps = document_->availableUndoSteps();
    undoTail_ = std::size_t(steps) < undoTails_.size() ? undoTails_[std::size_t(steps)] : UndoTail {};
    undoTail_.undoSteps = steps;
    undoTail_.changes = changesSeen_;
}

bool TextDocument::CanUndo() const
{
    return document_->isUndoAvailable();
}

bool TextDocument::CanRedo() const
{
    return document_->isRedoAvailable();
}

int TextDocument::UndoSteps() const
{
    return document_->availableUndoSteps();
}

bool TextDocument::UndoEnabled() const
{
    return document_->isUndoRedoEnabled();
}

void TextDocument::ClearRedo()
{
    document_->clearUndoRedoStacks(QTextDocument::RedoStack);
}

TextDocument::UndoPause::UndoPause(TextDocument& document) : document_(document)
{
    document_.document_->setUndoRedoEnabled(false);
}

TextDocument::UndoPause::~UndoPause()
{
    document_.document_->setUndoRedoEnabled(true);
}

} // namespace layout
