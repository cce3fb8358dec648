// Printing a pane that holds one report block with a result line of 10^5 or 10^6 terms (about
// 1.1 and 12 million characters) to an A4 PDF at the printer's high resolution: the page printer, which
// breaks lines with the layout library, next to Qt's document layout of the same copy, as
// the page printer used it before. peak_MB is the process's peak resident size during the
// case, and bytes_per_char the peak above what the process held once the pane was built,
// per character of the pane. PagesOfAJob prints the first 500 pages of a 10^7-term job from
// the pane's own document and from a copy, as Print did before. Run with
// QT_QPA_PLATFORM=offscreen, one case per process for its own peak
// (--benchmark_filter=PagesOfAJob/own_document). Qt's layout at 10^6 terms takes about ten
// minutes here: --benchmark_filter=PageVsQt/.*/100000/ leaves it out.

#include "bench/process_memory.h"
#include "engine/generate_terms.h"
#include "engine/result_text.h"
#include "layout/document_layout.h"
#include "layout/text_document.h"
#include "report/page_printer.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The pane's default font, which asks for no shaping.
QFont PaneFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// A report block as the pane holds it: a heading at 11 points, the inputs and the result
// line at 10, each break in the size of the text before it; each piece in its size.
std::vector<std::pair<QString, int>> ReportPieces(std::int32_t terms)
{
    const QChar breakChar = QChar::ParagraphSeparator;
    const std::u16string text = engine::BuildResultText(engine::GenerateTerms(1, 2, terms), 0);
    return {{QStringLiteral("Fibonacci sequence") + breakChar, 11},
        {QStringLiteral("First: 1, second: 2, length: %1").arg(terms) + breakChar, 10},
        {QString::fromUtf16(text.data(), qsizetype(text.size())) + breakChar + breakChar, 10}};
}

std::unique_ptr<layout::TextDocument> ReportPane(std::int32_t terms)
{
    auto pane = std::make_unique<layout::TextDocument>();
    pane->SetDefaultFont(PaneFont());
    const layout::TextDocument::UndoPause pause(*pane);
    for (const auto& [text, points] : ReportPieces(terms)) {
        QTextCharFormat format;
        format.setFontPointSize(points);
        pane->Replace({.from = pane->Length(), .to = pane->Length(), .text = text, .format = format});
    }
    return pane;
}

// The same block in a QTextDocument, for Qt's own document layout.
std::unique_ptr<QTextDocument> QtReportPane(std::int32_t terms)
{
    auto pane = std::make_unique<QTextDocument>();
    pane->setDefaultFont(PaneFont());
    pane->setUndoRedoEnabled(false);
    QTextCursor cursor(pane.get());
    cursor.beginEditBlock();
    for (const auto& [text, points] : ReportPieces(terms)) {
        QTextCharFormat format;
        format.setFontPointSize(points);
        cursor.insertText(text, format);
    }
    cursor.endEditBlock();
    return pane;
}

// Qt's document layout of a copy paginated over the printable area, page by page.
int PrintWithQtLayout(const QTextDocument& document, QPrinter& printer)
{
    const std::unique_ptr<QTextDocument> copy(document.clone());
    copy->setUndoRedoEnabled(false);
    printer.setFullPage(false);
    const QPageLayout layout = printer.pageLayout();
    printer.setPageMargins(layout.minimumMargins(), layout.units());
    QPainter painter(&printer);
    const QRectF area = printer.pageRect(QPrinter::DevicePixel);
    const QSizeF pageSize(std::floor(area.width()), std::floor(area.height()));
    copy->documentLayout()->setPaintDevice(&printer);
    copy->setDocumentMargin(0);
    QTextOption option = copy->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    copy->setDefaultTextOption(option);
    copy->setPageSize(pageSize);
    QAbstractTextDocumentLayout* lines = copy->documentLayout();
    int lastPage = 0;
    for (QTextBlock block = copy->begin(); block.isValid(); block = block.next()) {
        if (block.length() <= 1)
            continue;
        const QRectF bounds = lines->blockBoundingRect(block);
        const QTextLayout* blockLines = block.layout();
        const qreal lastTop = bounds.top() + blockLines->lineAt(blockLines->lineCount() - 1).y();
        lastPage = std::max(lastPage, int(std::floor(lastTop / pageSize.height())));
    }
    for (int page = 0; page <= lastPage; ++page) {
        if (page > 0)
            printer.newPage();
        const QRectF slice(QPointF(0, page * pageSize.height()), pageSize);
        painter.save();
        painter.translate(0, -slice.top());
        painter.setClipRect(slice);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = slice.adjusted(0, 1, 0, -1);
        context.palette.setColor(QPalette::Text, Qt::black);
        lines->draw(&painter, context);
        painter.restore();
    }
    painter.end();
    return lastPage + 1;
}

// An A4 PDF job into dir, under the program's job title.
void SetUpPdfJob(QPrinter& printer, const QTemporaryDir& dir)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("job.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(QStringLiteral("Fibonacci Sequence"));
}

void PageVsQt(benchmark::State& state, bool layoutLibrary)
{
    const auto terms = std::int32_t(state.range(0));
    const std::unique_ptr<layout::TextDocument> pane = layoutLibrary ? ReportPane(terms) : nullptr;
    const std::unique_ptr<QTextDocument> qtPane = layoutLibrary ? nullptr : QtReportPane(terms);
    const double before = StatusMegabytes("VmRSS");
    ResetPeak();
    QTemporaryDir dir;
    int pages = 0;
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        SetUpPdfJob(printer, dir);
        pages = layoutLibrary ? report::PrintDocumentPages(*pane, printer, [] {}) : PrintWithQtLayout(*qtPane, printer);
    }
    const double characters = double(layoutLibrary ? pane->Length() + 1 : qtPane->characterCount());
    state.counters["chars"] = characters;
    state.counters["pages"] = pages;
    const double peak = StatusMegabytes("VmHWM");
    state.counters["peak_MB"] = peak;
    state.counters["bytes_per_char"] = (peak - before) * 1024.0 * 1024.0 / characters;
}

// The first `pages` pages of a job at 10^7 terms (12,652 pages in all; the whole job takes
// over a minute), then the job ended there: from the pane's own document, which a view of
// the window's width already lays out, as Print does now, and from a copy of it, as Print
// did before. layout_s is the pagination of the whole document, ms_per_page the pages sent.
void PagesOfAJob(benchmark::State& state, bool fromCopy)
{
    static std::unique_ptr<layout::TextDocument> pane;
    static std::unique_ptr<layout::DocumentLayout> view;
    if (!pane) {
        pane = ReportPane(std::int32_t(state.range(0)));
        view = std::make_unique<layout::DocumentLayout>(*pane, 600);
    }
    const int pagesToPrint = int(state.range(1));
    malloc_trim(0);
    const double before = StatusMegabytes("VmRSS");
    ResetPeak();
    QTemporaryDir dir;
    double layoutSeconds = 0;
    double pageSeconds = 0;
    int pages = 0;
    int printed = 0;
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        SetUpPdfJob(printer, dir);
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<layout::TextDocument> copy;
        if (fromCopy)
            copy = pane->Clone();
        report::PagePrinter job(fromCopy ? *copy : *pane, printer);
        job.Paginate();
        layoutSeconds = double(timer.nsecsElapsed()) / 1e9;
        pages = job.PageCount();
        timer.restart();
        while (job.PagesPrinted() < std::min(pagesToPrint, pages))
            job.PrintNextPage();
        printed = job.PagesPrinted();
        pageSeconds = double(timer.nsecsElapsed()) / 1e9;
        job.Abandon();
    }
    state.counters["pages_total"] = pages;
    state.counters["layout_s"] = layoutSeconds;
    state.counters["ms_per_page"] = pageSeconds * 1000 / std::max(1, printed);
    state.counters["extra_MB"] = StatusMegabytes("VmHWM") - before;
}

BENCHMARK_CAPTURE(PagesOfAJob, own_document, false)->Args({10'000'000, 500})->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(PagesOfAJob, from_a_copy, true)->Args({10'000'000, 500})->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(PageVsQt, new, true)->Arg(100000)->Arg(1000000)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(PageVsQt, qt, false)->Arg(100000)->Arg(1000000)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Big buffers always from mmap, so that freeing one returns it: otherwise glibc raises its
    // threshold after the first big free, and what the pane's construction left in the heap
    // would be reused by the print and hide from the peak.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
