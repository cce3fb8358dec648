#include "platform/rich_edit.h"

#include "layout/paragraph_lines.h"

#include "platform/fonts.h"
#include "platform/long_work.h"
#include "platform/printer.h"
#include "report/byte_sink.h"
#include "report/file_replace.h"
#include "report/page_printer.h"
#include "report/rtf_writer.h"

#include "layout/text_document.h"

#include "engine/memory_budget.h"

#include <QFileDevice>
#include <QLocale>
#include <QPrinter>
#include <QScrollBar>

#include <algorithm>
#include <bit>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace platform {

namespace {

// Turns the report's CR LF pairs, and any lone CR or LF, into Qt's paragraph breaks.
QString ToParagraphBreaks(const QString& text)
{
    // The result line holds no break: shared, not copied (it can be tens of millions long),
    // after one pass over it.
    const auto isBreak = [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    if (std::none_of(text.cbegin(), text.cend(), isBreak))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            out.append(QChar::ParagraphSeparator);
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            out.append(QChar::ParagraphSeparator);
        } else {
            out.append(c);
        }
    }
    return out;
}

} // namespace

TRichEdit::TRichEdit(QWidget* parent) : textview::RichTextView(parent)
{
    // The view gives the document the widget's font and lays it out again.
    setFont(ResultPaneFont());
}

QString TRichEdit::PlainText() const
{
    return Contents().ToPlainText();
}

void TRichEdit::setPlainText(const QString& text)
{
    Contents().SetPlainText(text);
    SetPosition(0);
}

layout::Position TRichEdit::GetTextLen() const
{
    return TextLength();
}

void TRichEdit::SetSelStart(layout::Position position)
{
    SetPosition(position);
}

void TRichEdit::SetSelAttributesSize(int points)
{
    currentSize_ = points;
}

layout::Position TRichEdit::RoomLeft() const
{
    if (maxLength_ <= 0)
        return std::numeric_limits<layout::Position>::max();
    return std::max<layout::Position>(
        0, layout::Position(maxLength_) - (TextLength() - (SelectionEnd() - SelectionStart())));
}

void TRichEdit::InsertOutsideHistory(const std::function<void()>& insert)
{
    // Report insertions are not the user's edits, so they stay out of the undo history.
    const layout::TextDocument::UndoPause pause(Contents());
    insert();
}

QTextCharFormat TRichEdit::InsertionFormat() const
{
    QTextCharFormat format = CharFormatAt(SelectionStart());
    if (currentSize_)
        format.setFontPointSize(*currentSize_);
    return format;
}

void TRichEdit::InsertInSlices(qsizetype size, const std::function<qsizetype(qsizetype from, qsizetype size)>& insert)
{
    // Inside a report insertion each piece is an undo step of its own, so that a cancel can
    // take the block back and leave the user's history as it was.
    for (qsizetype from = 0; from < size;) {
        const qsizetype inserted = insert(from, std::min(SliceSize, size - from));
        from += inserted;
        reportInserted_ += std::uint64_t(inserted);
        if (reportInsertion_->betweenSlices_ && from < size)
            reportInsertion_->betweenSlices_(reportInserted_);
    }
}

void TRichEdit::InsertAtSelection(QString text)
{
    if (text.size() > RoomLeft())
        text.truncate(qsizetype(RoomLeft()));
    if (text.isEmpty())
        return;
    const QTextCharFormat format = InsertionFormat();
    if (!reportInsertion_) {
        InsertOutsideHistory([&] { InsertText(text, format); });
        return;
    }
    InsertInSlices(text.size(), [&](qsizetype from, qsizetype size) {
        // A surrogate pair stays in one slice.
        if (from + size < text.size() && text.at(from + size - 1).isHighSurrogate())
            ++size;
        InsertText(size == text.size() ? text : text.sliced(from, size), format);
        return size;
    });
}

void TRichEdit::InsertAtSelection(layout::Latin1Text text)
{
    if (text.Size() > RoomLeft())
        text.size = qsizetype(RoomLeft());
    const qsizetype length = text.Size();
    if (length == 0)
        return;
    const QTextCharFormat format = InsertionFormat();
    if (!reportInsertion_) {
        InsertOutsideHistory([&] { InsertText(text, format); });
        return;
    }
    // The slices are ranges of the one text: the document keeps them in its store, joined.
    const qsizetype start = std::clamp<qsizetype>(text.from, 0, text.bytes.size());
    InsertInSlices(length, [&](qsizetype from, qsizetype size) {
        InsertText(layout::Latin1Text {.bytes = text.bytes, .from = start + from, .size = size}, format);
        return size;
    });
}

void TRichEdit::SetSelText(const QString& text)
{
    InsertAtSelection(ToParagraphBreaks(text));
}

void TRichEdit::SetSelText(const QByteArray& latin1)
{
    InsertAtSelection(layout::Latin1Text {.bytes = latin1, .from = 0, .size = -1});
}

void TRichEdit::AppendEmptyLine()
{
    const layout::Position end = TextLength();
    SetPosition(end);
    InsertAtSelection(QString(QChar::ParagraphSeparator));
    if (Position() != end + 1)
        throw std::runtime_error("RichEdit line insertion error");
}

void TRichEdit::LinesClear()
{
    Contents().Clear();
    currentSize_.reset();
}

void TRichEdit::SaveToFile(const std::filesystem::path& path) const
{
    // The RTF goes into the temporary file as it is made, on a worker thread, a buffer at a
    // time: nothing in proportion to the pane is held, so there is no memory to check first.
    // The window holds its input meanwhile, so the document does not change under the writer.
    LongWork work(window(), QStringLiteral("Writing the pane"));
    // Progress in bytes against characters: about one byte each for the report's text.
    work.SetTotal(std::uint64_t(Contents().Length()) + 1);
    work.RunInBackground([&] {
        report::ReplaceFile(
            path,
            [&](QFileDevice& file) {
                report::ByteSink sink([&](std::string_view bytes) { report::WriteThrough(file, bytes); });
                sink.SetCancelFlag(&work.CancelFlag());
                sink.SetProgress([&](std::uint64_t bytes) {
                    work.SetDone(bytes);
                    work.Step();
                });
                report::WriteDocumentRtf(Contents(), sink);
            },
            &work.CancelFlag());
    });
}

void TRichEdit::Print(const QString& title)
{
    QPrinter& printer = Printer();
    // A job still being sent keeps its title; the page printer refuses the second job.
    if (!printer.paintingActive())
        printer.setDocName(title);
    report::PagePrinter job(Contents(), printer);
    // The job's lines are checked for before they are made, as a Compute's memory is.
    engine::RequireMemory(
        report::PagePrinter::MemoryBytes(std::uint64_t(Contents().Length()) + 1), engine::AvailableMemoryBytes());

    // Pages go out one per slice, from the pane's own document: the window holds its input
    // (only the progress dialog takes input), so the pane cannot change meanwhile.
    LongWork work(window(), QStringLiteral("Laying out the pages"));
    // Progress in characters laid out; a cancel stops the layout within a few milliseconds.
    work.SetTotal(std::uint64_t(Contents().Length()) + 1);
    work.RunInBackground([&] { job.Paginate(work.Progress()); });
    work.Check();
    const int pages = job.PageCount();
    work.SetDone(0);
    work.SetTotal(std::uint64_t(pages));
    const QLocale numbers(QLocale::English, QLocale::UnitedStates);
    const QString total = numbers.toString(pages);
    while (job.PagesPrinted() < pages) {
        work.SetLabel(QStringLiteral("Printing page %1 of %2").arg(numbers.toString(job.PagesPrinted() + 1), total));
        job.PrintNextPage();
        work.SetDone(std::uint64_t(job.PagesPrinted()));
        // A cancel leaves here; the job's end abandons what was sent at the spooler.
        work.BetweenSlices();
    }
    work.DisallowCancel();
    job.Finish();
}

TRichEdit::ReportInsertion::ReportInsertion(TRichEdit& pane, std::function<void(std::uint64_t)> betweenSlices)
    : pane_(pane),
      betweenSlices_(std::move(betweenSlices)),
      lengthBefore_(pane.TextLength()),
      anchorBefore_(pane.Anchor()),
      positionBefore_(pane.Position()),
      sizeBefore_(pane.currentSize_),
      undoStepsBefore_(pane.Contents().UndoSteps()),
      historyBefore_(pane.Contents().CanUndo() || pane.Contents().CanRedo()),
      scrollXBefore_(pane.horizontalScrollBar()->value()),
      scrollYBefore_(pane.verticalScrollBar()->value())
{
    pane_.reportInsertion_ = this;
    pane_.reportInserted_ = 0;
}

TRichEdit::ReportInsertion::~ReportInsertion()
{
    pane_.reportInsertion_ = nullptr;
    if (!takenBack_) {
        // The block stays: like every report insertion, it leaves no undo history.
        const layout::TextDocument::UndoPause pause(pane_.Contents());
    }
}

void TRichEdit::ReportInsertion::TakeBack()
{
    if (takenBack_)
        return;
    takenBack_ = true;
    pane_.reportInsertion_ = nullptr;
    layout::TextDocument& document = pane_.Contents();
    // Each piece was an undo step of its own, on top of the user's.
    while (document.UndoEnabled() && document.UndoSteps() > undoStepsBefore_)
        pane_.Undo();
    document.ClearRedo();
    if (pane_.TextLength() != lengthBefore_) {
        // A document that kept no undo history: the block is removed directly.
        const layout::TextDocument::UndoPause pause(document);
        pane_.SetSelection(lengthBefore_, pane_.TextLength());
        pane_.RemoveSelectedText();
    } else if (!historyBefore_) {
        // No history to keep: the document may drop the removed text from its store.
        const layout::TextDocument::UndoPause pause(document);
    }
    pane_.currentSize_ = sizeBefore_;
    pane_.SetSelection(anchorBefore_, positionBefore_);
    pane_.horizontalScrollBar()->setValue(scrollXBefore_);
    pane_.verticalScrollBar()->setValue(scrollYBefore_);
}

void TRichEdit::SetMaxLength(int characters)
{
    maxLength_ = qMax(0, characters);
}

void TRichEdit::RequireRoomForLine(std::uint64_t characters) const
{
    // The text, the new line and the rest of its block must stay below the largest document
    // position, which memory reaches long before; the line is one paragraph, whose line
    // starts the layout keeps in 32 bits.
    const std::uint64_t positionLimit = std::uint64_t(std::numeric_limits<layout::Position>::max()) - BlockReserve;
    const auto paragraphLimit = std::uint64_t(layout::LongestParagraph);
    const bool tooLong = maxLength_ > 0 && characters > std::uint64_t(maxLength_);
    if (tooLong || characters > paragraphLimit || std::uint64_t(GetTextLen()) + characters > positionLimit) {
        const std::uint64_t room = tooLong                     ? std::uint64_t(maxLength_)
                                 : characters > paragraphLimit ? paragraphLimit
                                                               : positionLimit - std::uint64_t(GetTextLen());
        throw std::runtime_error("The result has " + std::to_string(characters)
                                 + " characters; the result pane has room for " + std::to_string(room));
    }
}

std::uint64_t TRichEdit::AddressSpaceForLine(std::uint64_t characters) const
{
    return BytesPerCharacter * characters;
}

} // namespace platform
