#include "report/page_printer.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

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

// Pages needed so that every line holding text is printed: empty lines after the last such
// line would only add blank sheets. Qt's layout never lets a line cross a page boundary.
int PagesNeeded(const QTextDocument& document, qreal pageHeight)
{
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    int lastPage = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.length() <= 1)
            continue; // only the block separator: an empty line
        const QRectF bounds = layout->blockBoundingRect(block); // lays the block out
        const QTextLayout* lines = block.layout();
        if (lines == nullptr || lines->lineCount() == 0)
            continue;
        const qreal lastLineTop = bounds.top() + lines->lineAt(lines->lineCount() - 1).y();
        lastPage = std::max(lastPage, static_cast<int>(std::floor(lastLineTop / pageHeight)));
    }
    return lastPage + 1;
}

void DrawPage(QPainter& painter, const QTextDocument& document, int page, const QSizeF& size)
{
    const QRectF slice(QPointF(0, page * size.height()), size);
    painter.save();
    painter.translate(0, -slice.top());
    painter.setClipRect(slice);
    QAbstractTextDocumentLayout::PaintContext context;
    // Lines touching the slice's edges belong to the neighbouring pages: left out rather than
    // clipped, so that no hidden text of another page lands in this one (PDF keeps it).
    context.clip = slice.adjusted(0, 1, 0, -1);
    context.palette.setColor(QPalette::Text, Qt::black); // paper is white, whatever the theme
    document.documentLayout()->draw(&painter, context);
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
        // Laid out for the printer itself, so point sizes come out as points on paper.
        copy->documentLayout()->setPaintDevice(&printer);
        copy->setDocumentMargin(0);
        QTextOption option = copy->defaultTextOption();
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        copy->setDefaultTextOption(option);
        copy->setPageSize(pageSize);

        const int pages = PagesNeeded(*copy, pageSize.height());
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
            DrawPage(painter, *copy, page, pageSize);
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
