#include "report/page_printer.h"

#include "layout/document_layout.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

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

// Where each page starts: its first line and that line's top. A line that would cross a
// page's bottom begins the next page, unless it is the page's first (a line taller than a
// page gets a page of its own).
struct PageStart {
    int line = 0;
    qreal top = 0;
};

struct Pagination {
    std::vector<PageStart> starts; // one more after the last page printed, if lines remain
    int pages = 1; // up to the last line holding text: empty lines after it make no sheet
};

Pagination Paginate(const layout::DocumentLayout& lines, qreal pageHeight)
{
    Pagination result;
    result.starts.push_back({});
    const int count = lines.LineCount();
    for (int i = 0; i < count; ++i) {
        const layout::DocumentLayout::Line line = lines.LineAt(i);
        const PageStart& page = result.starts.back();
        if (i > page.line && line.top + line.height - page.top > pageHeight) {
            if (int(result.starts.size()) > result.pages)
                break; // only empty lines after the last page: their page is never printed
            result.starts.push_back({i, line.top});
        }
        if (line.length > 0)
            result.pages = int(result.starts.size());
    }
    return result;
}

void DrawPage(QPainter& painter, const layout::DocumentLayout& lines, const PageStart& page, int endLine)
{
    painter.save();
    painter.setPen(Qt::black); // paper is white, whatever the theme
    for (int i = page.line; i < endLine; ++i) {
        const layout::DocumentLayout::Line line = lines.LineAt(i);
        lines.DrawLine(painter, line, QPointF(0, line.top - page.top));
    }
    painter.restore();
}

} // namespace

int PrintDocumentPages(const QTextDocument& document, QPrinter& printer, const std::function<void()>& betweenPages)
{
    // A job that is still being sent (its betweenPages led here again) keeps the printer.
    if (printer.paintingActive()) {
        Fail(QStringLiteral("A print job on \"%1\" is still being sent").arg(PrinterLabel(printer)));
    }
    if (!printer.isValid()) {
        Fail(QStringLiteral("The printer \"%1\" is not valid").arg(PrinterLabel(printer)));
    }

    const std::unique_ptr<QTextDocument> copy(document.clone());
    copy->setUndoRedoEnabled(false);
    printer.setFullPage(false); // page coordinates start at the printable area's corner
    // Qt gives a printer margins of its own (10 pt on every side by default), and the print
    // dialog may set others: the page is the printer's whole printable area, so the margins
    // are those the printer cannot print in, and no more.
    const QPageLayout layout = printer.pageLayout();
    if (!printer.setPageMargins(layout.minimumMargins(), layout.units())) {
        Fail(QStringLiteral("The printer \"%1\" refused its own minimum margins").arg(PrinterLabel(printer)));
    }

    QPainter painter;
    if (!painter.begin(&printer)) {
        CheckState(printer);
        Fail(QStringLiteral("The print job on \"%1\" could not be started").arg(PrinterLabel(printer)));
    }
    try {
        // Whole device pixels keep page boundaries exact in the layout's fixed-point positions.
        const QRectF area = printer.pageRect(QPrinter::DevicePixel);
        const QSizeF pageSize(std::floor(area.width()), std::floor(area.height()));
        if (pageSize.width() < 1 || pageSize.height() < 1) {
            Fail(QStringLiteral("The printer \"%1\" has no printable area").arg(PrinterLabel(printer)));
        }
        // Broken into lines for the printer itself, so point sizes come out as points on paper,
        // by the rule the pane uses on screen: a paragraph of any length costs a few bytes per
        // line, not Qt's layout of the whole paragraph.
        const layout::DocumentLayout lines(copy.get(), pageSize.width(), &printer);
        const Pagination pagination = Paginate(lines, pageSize.height());
        const std::vector<PageStart>& starts = pagination.starts;
        const int pages = pagination.pages;
        for (int page = 0; page < pages; ++page) {
            if (page > 0) {
                if (betweenPages)
                    betweenPages();
                CheckState(printer);
                if (!printer.newPage()) {
                    CheckState(printer);
                    Fail(QStringLiteral("The printer \"%1\" could not start page %2")
                             .arg(PrinterLabel(printer))
                             .arg(page + 1));
                }
            }
            const std::size_t next = std::size_t(page) + 1;
            DrawPage(painter, lines, starts[std::size_t(page)],
                next < starts.size() ? starts[next].line : lines.LineCount());
            CheckState(printer);
        }
        if (!painter.end()) {
            CheckState(printer);
            Fail(QStringLiteral("The print job on \"%1\" could not be finished").arg(PrinterLabel(printer)));
        }
        CheckState(printer);
        return pages;
    } catch (...) {
        if (painter.isActive()) {
            printer.abort();
            painter.end();
        }
        throw;
    }
}
