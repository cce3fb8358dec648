#include "report/page_printer.h"

#include "layout/document_layout.h"
#include "layout/text_document.h"
#include "report/spooled_job.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPrinter>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace report {

namespace {

[[noreturn]] void Fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

QString PrinterLabel(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return printer.outputFileName();
    return printer.printerName();
}

void CheckState(const QPrinter& printer)
{
    switch (printer.printerState()) {
    case QPrinter::Error:
        Fail(QStringLiteral("The printer \"%1\" reported an error").arg(PrinterLabel(printer)));
    case QPrinter::Aborted:
        Fail(QStringLiteral("The print job on \"%1\" was aborted").arg(PrinterLabel(printer)));
    default:
        break;
    }
}

// Printers with a job alive, from its pagination to its end: a second job is refused on
// them even before the first has begun to draw.
std::vector<const QPrinter*>& BusyPrinters()
{
    static std::vector<const QPrinter*> printers;
    return printers;
}

} // namespace

PagePrinter::PagePrinter(layout::TextDocument& document, QPrinter& printer) : document_(document), printer_(printer)
{
    // A job that is still being sent keeps the printer.
    const std::vector<const QPrinter*>& busy = BusyPrinters();
    if (printer.paintingActive() || std::find(busy.begin(), busy.end(), &printer) != busy.end()) {
        Fail(QStringLiteral("A print job on \"%1\" is still being sent").arg(PrinterLabel(printer)));
    }
    if (!printer.isValid()) {
        Fail(QStringLiteral("The printer \"%1\" is not valid").arg(PrinterLabel(printer)));
    }
    printer.setFullPage(false); // page coordinates start at the printable area's corner
    // Qt gives a printer margins of its own (10 pt on every side by default), and the print
    // dialog may set others: the page is the printer's whole printable area, so the margins
    // are those the printer cannot print in, and no more.
    const QPageLayout layout = printer.pageLayout();
    if (!printer.setPageMargins(layout.minimumMargins(), layout.units())) {
        Fail(QStringLiteral("The printer \"%1\" refused its own minimum margins").arg(PrinterLabel(printer)));
    }
    // Whole device pixels keep page boundaries exact in the layout's fixed-point positions.
    const QRectF area = printer.pageRect(QPrinter::DevicePixel);
    pageWidth_ = std::floor(area.width());
    pageHeight_ = std::floor(area.height());
    if (pageWidth_ < 1 || pageHeight_ < 1) {
        Fail(QStringLiteral("The printer \"%1\" has no printable area").arg(PrinterLabel(printer)));
    }
    BusyPrinters().push_back(&printer);
    // Heard on the document's own thread, where pages are printed (a direct connection).
    watch_ = QObject::connect(&document, &layout::TextDocument::Changed, [this] { changed_ = true; });
}

PagePrinter::~PagePrinter()
{
    QObject::disconnect(watch_);
    if (painter_.isActive())
        Abandon();
    std::vector<const QPrinter*>& busy = BusyPrinters();
    busy.erase(std::find(busy.begin(), busy.end(), &printer_));
}

std::uint64_t PagePrinter::MemoryBytes(std::uint64_t characters)
{
    // The lines at the page width (a line start and a metric index each: under 0.1 byte a
    // character for the result line, as bench/print_bench.cpp measures) and a page list.
    return characters / 10 + (std::uint64_t(4) << 20);
}

// Where each page starts: its first line and that line's top. A line that would cross a
// page's bottom begins the next page, unless it is the page's first (a line taller than a
// page gets a page of its own). Pages run up to the last line holding text: empty lines
// after it make no sheet.
void PagePrinter::Paginate(const engine::WorkProgress& progress)
{
    // Broken into lines for the printer itself, so point sizes come out as points on paper,
    // by the rule the pane uses on screen: a paragraph of any length costs a few bytes per
    // line, not Qt's layout of the whole paragraph.
    lines_.reset();
    lines_ = std::make_unique<layout::DocumentLayout>(document_, pageWidth_, &printer_, progress);
    // Made here, perhaps on a worker: the lines belong with their document.
    if (QThread::currentThread() != document_.thread())
        lines_->moveToThread(document_.thread());
    starts_.assign(1, PageStart {});
    pages_ = 1;
    const int count = lines_->LineCount();
    for (int i = 0; i < count; ++i) {
        const layout::DocumentLayout::Line line = lines_->LineAt(i);
        const PageStart& page = starts_.back();
        if (i > page.line && line.top + line.height - page.top > pageHeight_) {
            if (int(starts_.size()) > pages_)
                break; // only empty lines after the last page: their page is never printed
            starts_.push_back({i, line.top});
        }
        if (line.length > 0)
            pages_ = int(starts_.size());
    }
}

void PagePrinter::PrintNextPage()
{
    if (!lines_)
        Paginate();
    if (printed_ >= pages_)
        return;
    if (changed_) {
        Abandon();
        Fail(QStringLiteral("The document changed while it was being printed"));
    }
    try {
        if (printed_ == 0) {
            if (!painter_.begin(&printer_)) {
                CheckState(printer_);
                Fail(QStringLiteral("The print job on \"%1\" could not be started").arg(PrinterLabel(printer_)));
            }
        } else {
            CheckState(printer_);
            if (!printer_.newPage()) {
                CheckState(printer_);
                Fail(QStringLiteral("The printer \"%1\" could not start page %2")
                         .arg(PrinterLabel(printer_))
                         .arg(printed_ + 1));
            }
        }
        const PageStart& page = starts_[std::size_t(printed_)];
        const std::size_t next = std::size_t(printed_) + 1;
        const int endLine = next < starts_.size() ? starts_[next].line : lines_->LineCount();
        painter_.save();
        painter_.setPen(Qt::black); // paper is white, whatever the theme
        for (int i = page.line; i < endLine; ++i) {
            const layout::DocumentLayout::Line line = lines_->LineAt(i);
            lines_->DrawLine(painter_, line, QPointF(0, line.top - page.top));
        }
        painter_.restore();
        ++printed_;
        CheckState(printer_);
    } catch (...) {
        if (painter_.isActive())
            Abandon();
        throw;
    }
}

void PagePrinter::Finish()
{
    while (printed_ < pages_)
        PrintNextPage();
    if (!painter_.end()) {
        CheckState(printer_);
        Fail(QStringLiteral("The print job on \"%1\" could not be finished").arg(PrinterLabel(printer_)));
    }
    CheckState(printer_);
}

void PagePrinter::Abandon()
{
    if (!painter_.isActive())
        return;
    AbandonSpooledJob(printer_, painter_);
}

int PrintDocumentPages(layout::TextDocument& document, QPrinter& printer, const std::function<void()>& betweenPages)
{
    PagePrinter job(document, printer);
    job.Paginate();
    while (job.PagesPrinted() < job.PageCount()) {
        if (job.PagesPrinted() > 0 && betweenPages)
            betweenPages();
        job.PrintNextPage();
    }
    job.Finish();
    return job.PageCount();
}

} // namespace report
