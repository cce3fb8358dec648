// Pages printed to PDF and read back with poppler: pagination over the printable area,
// page contents, point sizes on paper, the snapshot, and failures.
#include "layout/document_layout.h"
#include "layout/text_document.h"
#include "report/page_printer.h"
#include "tests/support/external_tool.h"
#include "tests/support/pane_fixture.h"
#include "tests/support/pdf_words.h"
#include "tests/support/print_spooler.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

const QString JobTitle = QStringLiteral("Fibonacci Sequence");

QString NumberedLine(int number)
{
    return QStringLiteral("Line %1 of the pane").arg(number, 3, 10, QChar(u'0'));
}

// `count` numbered lines at the body size, then `emptyLines` line breaks without a size, as
// the pane's closing breaks (the last of which leaves the pane's empty last line).
std::unique_ptr<layout::TextDocument> NumberedPane(int count, int emptyLines)
{
    QList<test_support::Insertion> insertions;
    for (int i = 1; i <= count; ++i) {
        insertions.append({(i > 1 ? QStringLiteral("\r\n") : QString()) + NumberedLine(i), 10});
    }
    for (int i = 0; i < emptyLines; ++i)
        insertions.append({QStringLiteral("\r")});
    return test_support::BuildPaneContents(insertions);
}

QStringList NumberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(NumberedLine(i));
    return lines;
}

class PdfJob {
public:
    PdfJob() : printer_(QPrinter::HighResolution)
    {
        printer_.setOutputFormat(QPrinter::PdfFormat);
        printer_.setOutputFileName(dir_.filePath(QStringLiteral("job.pdf")));
        printer_.setDocName(JobTitle);
        // A small page, so pages fill fast, with margins the page printer must not keep.
        printer_.setPageSize(QPageSize(QPageSize::A6));
        printer_.setPageMargins(QMarginsF(10, 15, 12, 18), QPageLayout::Millimeter);
    }

    QPrinter& Printer() { return printer_; }
    QString Path() const { return printer_.outputFileName(); }
    QRectF PrintableArea() const { return printer_.pageRect(QPrinter::Point); }

    // Each page's lines inside the printable area.
    QList<QList<test_support::PdfLine>> PageLines(const test_support::PdfRead& read) const
    {
        QList<QList<test_support::PdfLine>> pages;
        for (const test_support::PdfPage& page : read.pages)
            pages.append(test_support::LinesInside(page, PrintableArea()));
        return pages;
    }

private:
    QTemporaryDir dir_;
    QPrinter printer_;
};

QStringList Texts(const QList<test_support::PdfLine>& lines)
{
    QStringList texts;
    for (const test_support::PdfLine& line : lines)
        texts.append(line.text);
    return texts;
}

// The lines inside the printable area, page after page.
QStringList PrintedLines(const PdfJob& job, const test_support::PdfRead& read)
{
    QStringList lines;
    for (const QList<test_support::PdfLine>& pageLines : job.PageLines(read))
        lines += Texts(pageLines);
    return lines;
}

// Each page's words inside the printable area, in reading order.
QList<QStringList> PageWords(const PdfJob& job, const test_support::PdfRead& read)
{
    QList<QStringList> pages;
    for (const QList<test_support::PdfLine>& lines : job.PageLines(read)) {
        QStringList words;
        for (const test_support::PdfLine& line : lines)
            words += line.text.split(u' ', Qt::SkipEmptyParts);
        pages.append(words);
    }
    return pages;
}

// The words each page gets when Qt's own document layout paginates a QTextDocument holding
// `pane` for `printer` over its printable area (with the margins the page printer left on it):
// a line that would cross a page's bottom starts the next page there. Pages after the last
// word are left out.
QList<QStringList> QtLayoutPageWords(const layout::TextDocument& pane, QPrinter& printer)
{
    const std::unique_ptr<QTextDocument> copy = test_support::QtDocumentOf(pane);
    copy->documentLayout()->setPaintDevice(&printer);
    copy->setDocumentMargin(0);
    QTextOption option = copy->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    copy->setDefaultTextOption(option);
    const QRectF area = printer.pageRect(QPrinter::DevicePixel);
    const QSizeF pageSize(std::floor(area.width()), std::floor(area.height()));
    copy->setPageSize(pageSize);
    QList<QStringList> pages;
    for (QTextBlock block = copy->begin(); block.isValid(); block = block.next()) {
        const QRectF bounds = copy->documentLayout()->blockBoundingRect(block);
        const QTextLayout* lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const auto page = qsizetype(std::floor((bounds.top() + line.y()) / pageSize.height()));
            while (pages.size() <= page)
                pages.append(QStringList());
            pages[page] += block.text().mid(line.textStart(), line.textLength()).split(u' ', Qt::SkipEmptyParts);
        }
    }
    while (!pages.isEmpty() && pages.last().isEmpty())
        pages.removeLast();
    return pages;
}

// How many 10 pt lines a page of PdfJob holds, read from a printed probe.
int LinesPerPage()
{
    PdfJob job;
    const auto pane = NumberedPane(120, 0);
    report::PrintDocumentPages(*pane, job.Printer(), [] {});
    const test_support::PdfRead read = test_support::ReadPdf(job.Path());
    return read.pages.isEmpty() ? 0 : static_cast<int>(job.PageLines(read).first().size());
}

// The bounding box, in points, of everything dark on a PDF's first page as poppler renders it.
QRectF InkBox(const QString& pdf, const QString& prefix)
{
    constexpr int Dpi = 144;
    const test_support::ToolRun run = test_support::RunTool(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(Dpi), QStringLiteral("-gray"), QStringLiteral("-singlefile"),
            QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf, prefix});
    const QImage page(prefix + QStringLiteral(".pgm"));
    if (!run.ok || page.isNull())
        return {};
    QRect box;
    for (int y = 0; y < page.height(); ++y) {
        const uchar* row = page.constScanLine(y);
        for (int x = 0; x < page.width(); ++x) {
            if (row[x] < 128)
                box |= QRect(x, y, 1, 1);
        }
    }
    const qreal pointsPerPixel = 72.0 / Dpi;
    return QRectF(box.topLeft() * pointsPerPixel, box.size() * pointsPerPixel);
}

} // namespace

class PagePrinterTest : public QObject {
    Q_OBJECT

private slots:
    void longPaneFillsWholePagesInOrder()
    {
        PdfJob job;
        const auto pane = NumberedPane(100, 3);
        int between = 0;
        const int pages = report::PrintDocumentPages(*pane, job.Printer(), [&] { ++between; });

        const test_support::PdfRead read = test_support::ReadPdf(job.Path());
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(read.pageCount, pages);
        QVERIFY(pages >= 3);
        QCOMPARE(between, pages - 1);
        QCOMPARE(read.title, JobTitle); // the job's name, on no page: see below

        const QRectF area = job.PrintableArea();
        const QList<QList<test_support::PdfLine>> pageLines = job.PageLines(read);
        for (qsizetype p = 0; p < pageLines.size(); ++p) {
            const QList<test_support::PdfLine>& lines = pageLines[p];
            QVERIFY2(!lines.isEmpty(), qPrintable(QStringLiteral("page %1 is blank").arg(p + 1)));
            // Nothing but the pane's lines anywhere on the sheet: no page number, no header.
            for (const test_support::PdfWord& word : read.pages[p].words) {
                const QRectF sheet(QPointF(0, 0), read.pages[p].size);
                if (sheet.contains(word.box.center())) {
                    QVERIFY2(area.contains(word.box.center()),
                        qPrintable(QStringLiteral("\"%1\" at %3 outside the printable area %4 on page %2")
                                       .arg(word.text)
                                       .arg(p + 1)
                                       .arg(QDebug::toString(word.box), QDebug::toString(area))));
                }
            }
            // The page starts at the printable area's top-left corner, with no margin of its own.
            QVERIFY(qAbs(lines.first().box.left() - area.left()) < 1.0);
            QVERIFY(lines.first().box.top() - area.top() < 3.0);

            // Every page but the last is full: one more line would have crossed its bottom.
            if (p + 1 < pageLines.size()) {
                const qreal pitch = lines[1].box.top() - lines[0].box.top();
                const qreal used = qreal(lines.size()) * pitch;
                QVERIFY2(used <= area.height() + 0.5 && used + pitch > area.height() - 0.5,
                    qPrintable(QStringLiteral("page %1 holds %2 lines of %3 pt in %4 pt")
                                   .arg(p + 1)
                                   .arg(lines.size())
                                   .arg(pitch)
                                   .arg(area.height())));
            }
        }
        // Each page starts with the first line the page before could not take, none twice.
        QCOMPARE(PrintedLines(job, read), NumberedLines(100));
    }

    // Empty lines at the end never start a sheet of their own; text does.
    void noPageForTrailingEmptyLines_data()
    {
        QTest::addColumn<int>("extraLines");
        QTest::addColumn<int>("emptyLines");
        QTest::addColumn<int>("expectedPages");
        QTest::newRow("two full pages, pane's empty last line") << 0 << 1 << 2;
        QTest::newRow("two full pages, a block's closing breaks") << 0 << 3 << 2;
        QTest::newRow("two full pages, no line break at the end") << 0 << 0 << 2;
        QTest::newRow("one line more") << 1 << 1 << 3;
    }
    void noPageForTrailingEmptyLines()
    {
        QFETCH(int, extraLines);
        QFETCH(int, emptyLines);
        QFETCH(int, expectedPages);
        const int perPage = LinesPerPage();
        QVERIFY(perPage > 5);
        PdfJob job;
        const auto pane = NumberedPane(2 * perPage + extraLines, emptyLines);
        QCOMPARE(report::PrintDocumentPages(*pane, job.Printer(), [] {}), expectedPages);
        const test_support::PdfRead read = test_support::ReadPdf(job.Path());
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(read.pageCount, expectedPages);
        QCOMPARE(Texts(job.PageLines(read).last()).first(), NumberedLine((expectedPages - 1) * perPage + 1));
    }

    // The page is the printer's whole printable area from its top-left corner: neither Qt's
    // default margins nor margins set on the printer are kept. On a PDF job and on the
    // spooler's PDF queue (whose own minimum margins are 0) the first word starts at the
    // paper's corner.
    void pageIsTheWholePrintableArea_data()
    {
        QTest::addColumn<QString>("queue"); // empty: a PDF job
        QTest::addColumn<bool>("marginsSet");
        QTest::newRow("PDF job, Qt's default margins") << QString() << false;
        QTest::newRow("PDF job, margins set") << QString() << true;
        QTest::newRow("CUPS queue, Qt's default margins") << QStringLiteral("TarvolinPDF") << false;
        QTest::newRow("CUPS queue, margins set") << QStringLiteral("TarvolinPDF") << true;
    }
    void pageIsTheWholePrintableArea()
    {
        QFETCH(QString, queue);
        QFETCH(bool, marginsSet);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        std::unique_ptr<QPrinter> printer;
        // cups-pdf names its file after the job title: one of our own finds it.
        const QString title = QStringLiteral("Tarvolin margins %1 %2")
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(QTest::currentDataTag())
                                  .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
        if (queue.isEmpty()) {
            printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(dir.filePath(QStringLiteral("job.pdf")));
        } else {
            QVERIFY2(
                test_support::PrintSpoolerRunning(), "the CUPS daemon is not running (tools/start-print-spooler.sh)");
            const QPrinterInfo info = QPrinterInfo::printerInfo(queue);
            QVERIFY2(!info.isNull(), "no CUPS queue TarvolinPDF (tools/start-print-spooler.sh)");
            printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        }
        printer->setDocName(title);
        const QMarginsF least = printer->pageLayout().minimumMargins();
        const QPageLayout::Unit unit = printer->pageLayout().units();
        if (marginsSet)
            QVERIFY(printer->setPageMargins(QMarginsF(10, 15, 12, 18), QPageLayout::Millimeter));
        QVERIFY(printer->pageLayout().margins(unit) != least); // so the test can fail

        const auto pane
            = test_support::BuildPaneContents({{QStringLiteral("Corner word\r\n"), 11}, {NumberedLine(2), 10}});
        QCOMPARE(report::PrintDocumentPages(*pane, *printer, [] {}), 1);

        QString path = printer->outputFileName();
        if (!queue.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    const QStringList found = test_support::SpooledPdfs(title + QStringLiteral("*.pdf"));
                    path = found.isEmpty() ? QString() : found.first();
                    return !path.isEmpty() && test_support::ReadPdf(path).error.isEmpty();
                }(),
                60000);
        }
        const test_support::PdfRead read = test_support::ReadPdf(path);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(read.pageCount, 1);
        QVERIFY(!read.pages.first().words.isEmpty());
        const QPointF corner
            = QPageLayout(printer->pageLayout().pageSize(), printer->pageLayout().orientation(), least, unit)
                  .paintRect(QPageLayout::Point)
                  .topLeft();
        // The ink's top-left corner on the rendered page: the spooler's PDF holds Type 3 fonts,
        // whose word boxes pdftotext cannot give exactly. A 10 pt margin puts it past 10 pt.
        const QRectF ink = InkBox(path, dir.filePath(QStringLiteral("page")));
        QVERIFY2(!ink.isEmpty(), "nothing printed on the page");
        QVERIFY2(ink.left() >= corner.x() - 0.5 && ink.left() - corner.x() < 3.0 && ink.top() >= corner.y() - 0.5
                     && ink.top() - corner.y() < 5.0,
            qPrintable(QStringLiteral("the ink starts at %1, the printable area at %2")
                           .arg(QDebug::toString(ink.topLeft()), QDebug::toString(corner))));
        if (queue.isEmpty()) {
            // pdftotext lists words in reading order: the first is the pane's first.
            const QRectF first = read.pages.first().words.first().box;
            QVERIFY2(qAbs(first.left() - corner.x()) < 1.0 && first.top() >= corner.y() - 0.5
                         && first.top() - corner.y() < 4.0,
                qPrintable(QStringLiteral("the first word stands at %1, the printable area starts at %2")
                               .arg(QDebug::toString(first.topLeft()), QDebug::toString(corner))));
        }
        if (!queue.isEmpty())
            QFile::remove(path);
    }

    void emptyPanePrintsOneEmptyPage()
    {
        PdfJob job;
        const auto pane = test_support::BuildPaneContents({});
        bool between = false;
        QCOMPARE(report::PrintDocumentPages(*pane, job.Printer(), [&] { between = true; }), 1);
        QVERIFY(!between);
        const test_support::PdfRead read = test_support::ReadPdf(job.Path());
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(read.pageCount, 1);
        QVERIFY(read.pages.first().words.isEmpty());
    }

    void longLineWrapsAtThePageWidth()
    {
        QStringList words;
        for (int i = 1; i <= 80; ++i)
            words.append(QStringLiteral("%1,").arg(i * 7919));
        const auto pane = test_support::BuildPaneContents({{words.join(u' '), 10}});
        PdfJob job;
        report::PrintDocumentPages(*pane, job.Printer(), [] {});
        const test_support::PdfRead read = test_support::ReadPdf(job.Path());
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        const QList<test_support::PdfLine> lines = job.PageLines(read).first();
        QVERIFY(lines.size() > 3);
        for (const test_support::PdfLine& line : lines)
            QVERIFY(line.box.right() <= job.PrintableArea().right() + 0.5);
        QCOMPARE(Texts(lines).join(u' '), words.join(u' '));
    }

    // Laid out for the printer, a size in points is that size on paper, at any resolution.
    void sizesComeOutInPoints_data()
    {
        QTest::addColumn<int>("dotsPerInch");
        QTest::newRow("1200 dpi") << 1200;
        QTest::newRow("300 dpi") << 300;
    }
    void sizesComeOutInPoints()
    {
        QFETCH(int, dotsPerInch);
        const auto pane = test_support::BuildPaneContents({{QStringLiteral("Heading\r\n"), 11},
            {QStringLiteral("Body\r\n"), 10}, {QStringLiteral("Default\r\n")}, {QStringLiteral("Large"), 30}});
        PdfJob job;
        job.Printer().setResolution(dotsPerInch);
        report::PrintDocumentPages(*pane, job.Printer(), [] {});
        const test_support::PdfRead read = test_support::ReadPdf(job.Path());
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        const QList<test_support::PdfLine> lines = job.PageLines(read).first();
        QCOMPARE(Texts(lines), (QStringList {"Heading", "Body", "Default", "Large"}));
        // A word box is the font's ascent plus descent, a fixed multiple of the point size;
        // the largest line gives that multiple most exactly. Fonts are scaled to whole device
        // pixels, so half a pixel is allowed.
        const qreal emPerPoint = lines[3].box.height() / 30;
        QVERIFY2(emPerPoint > 0.9 && emPerPoint < 1.4, qPrintable(QString::number(emPerPoint)));
        const qreal tolerance = 0.6 * 72 / dotsPerInch + 0.05;
        const int sizes[] = {11, 10, 8};
        for (int i = 0; i < 3; ++i) {
            const qreal points = lines[i].box.height() / emPerPoint;
            QVERIFY2(qAbs(points - sizes[i]) < tolerance,
                qPrintable(QStringLiteral("%1 printed at %2 pt").arg(lines[i].text).arg(points)));
        }
    }

    // A report block breaks into lines and pages as Qt's own document layout breaks it, in
    // the fixture's font (shaped by QTextLayout) and in the pane's font, which asks for no
    // shaping (measured from cached advances).
    void reportBlockBreaksAsQtLayoutDoes_data()
    {
        QTest::addColumn<bool>("noShaping");
        QTest::newRow("shaped") << false;
        QTest::newRow("no shaping") << true;
    }
    void reportBlockBreaksAsQtLayoutDoes()
    {
        QFETCH(bool, noShaping);
        QStringList terms;
        for (std::int64_t i = 1; i <= 900; ++i)
            terms.append(QString::number(i * i * 7919 % 100000007));
        const auto pane = test_support::BuildPaneContents({{QStringLiteral("Fibonacci sequence\r\n"), 11},
            {QStringLiteral("First number: 17\r\nSecond number: 4\r\nLength: 900\r\n"), 10},
            {terms.join(QStringLiteral(", ")), 10}, {QStringLiteral("\r\nSum: 12345678\r\n"), 10},
            {QStringLiteral("\r")}, {QStringLiteral("\r")}});
        if (noShaping) {
            QFont font = pane->DefaultFont();
            font.setStyleStrategy(QFont::PreferNoShaping);
            pane->SetDefaultFont(font);
        }
        PdfJob job;
        const int pages = report::PrintDocumentPages(*pane, job.Printer(), [] {});
        const test_support::PdfRead read = test_support::ReadPdf(job.Path());
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(read.pageCount, pages);
        QVERIFY(pages >= 3);
        QCOMPARE(PageWords(job, read), QtLayoutPageWords(*pane, job.Printer()));
    }

    // One paragraph far longer than a page goes on page after page, every page full but the
    // last, every word once and in order.
    void paragraphLongerThanAPagePrintsPageAfterPage()
    {
        QStringList words;
        for (int i = 1; i <= 26000; ++i)
            words.append(QStringLiteral("w%1").arg(i, 6, 10, QChar(u'0')));
        const QString text = words.join(u' ');
        QVERIFY(text.size() >= 200000);
        const auto pane = test_support::BuildPaneContents({{text, 10}});
        QCOMPARE(pane->ParagraphCount(), 1);
        const int perPage = LinesPerPage();
        QVERIFY(perPage > 5);

        PdfJob job;
        int between = 0;
        const int pages = report::PrintDocumentPages(*pane, job.Printer(), [&] { ++between; });
        QCOMPARE(between, pages - 1);
        const test_support::PdfRead read = test_support::ReadPdf(job.Path());
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(read.pageCount, pages);
        QVERIFY(pages > 50);
        QStringList printed;
        const QList<QList<test_support::PdfLine>> pageLines = job.PageLines(read);
        for (qsizetype p = 0; p < pageLines.size(); ++p) {
            if (p + 1 < pageLines.size())
                QCOMPARE(pageLines[p].size(), perPage);
            for (const test_support::PdfLine& line : pageLines[p])
                printed += line.text.split(u' ', Qt::SkipEmptyParts);
        }
        QCOMPARE(printed.size(), words.size());
        QCOMPARE(printed, words);
    }

    // Printing reads the pane and leaves it alone: its own layout (the view's) is not told of
    // any change, and the document is not edited.
    void paneIsLeftAsItWas()
    {
        const auto pane = NumberedPane(60, 1);
        const layout::DocumentLayout view(*pane, 300);
        const QString text = pane->ToPlainText();
        const int undoSteps = pane->UndoSteps();
        const int lineCount = view.LineCount();
        QSignalSpy changed(&view, &layout::DocumentLayout::Changed);
        QSignalSpy contents(pane.get(), &layout::TextDocument::Changed);

        PdfJob job;
        QVERIFY(report::PrintDocumentPages(*pane, job.Printer(), [] {}) >= 2);
        QCOMPARE(pane->ToPlainText(), text);
        QCOMPARE(pane->UndoSteps(), undoSteps);
        QCOMPARE(view.LineCount(), lineCount);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(contents.count(), 0);
    }

    // The job reads the pane itself, so a change to it while pages go out ends the job with
    // an error instead of printing a mixture; the printer is free again afterwards.
    void changeDuringTheJobAbandonsIt()
    {
        auto pane = NumberedPane(100, 1);
        PdfJob job;
        int between = 0;
        QString message;
        try {
            report::PrintDocumentPages(*pane, job.Printer(), [&] {
                ++between;
                pane->Replace({.from = pane->Length(), .to = pane->Length(), .text = QStringLiteral("more\n")});
            });
        } catch (const std::runtime_error& error) {
            message = QString::fromStdString(error.what());
        }
        QCOMPARE(between, 1);
        QVERIFY2(message.contains(QStringLiteral("changed")), qPrintable(message));
        QVERIFY(!job.Printer().paintingActive());
        QCOMPARE(report::PrintDocumentPages(*pane, job.Printer(), [] {}) >= 3, true);
    }

    // Printing from the pane's own document (which its view already lays out at the screen's
    // width) breaks pages exactly where the page printer broke them when it printed from a
    // copy: each page starts with the same line, and together the pages hold the pane's text.
    void pageBreaksAsFromACopy()
    {
        QStringList terms;
        for (std::int64_t i = 1; i <= 2500; ++i)
            terms.append(QString::number(i * i * 7919 % 100000007));
        QList<test_support::Insertion> insertions = {{QStringLiteral("Start of Fibonacci Sequence.\r\n"), 11},
            {QStringLiteral("1st Number : 1\r\n2nd Number : 2\r\n\r\n"), 10},
            {terms.join(QStringLiteral(", ")) + QStringLiteral("."), 10}};
        for (int i = 1; i <= 40; ++i)
            insertions.append({QStringLiteral("\r\n") + NumberedLine(i), i % 3 == 0 ? 11 : 10});
        insertions.append({QStringLiteral("\r")});
        insertions.append({QStringLiteral("\r")});
        const auto pane = test_support::BuildPaneContents(insertions);
        const layout::DocumentLayout view(*pane, 420);

        // The reference: a copy of the pane, broken into lines for the printer and paginated
        // by the rule the page printer has always used.
        PdfJob job;
        QList<QStringList> expected;
        {
            QPrinter& printer = job.Printer();
            printer.setFullPage(false);
            printer.setPageMargins(printer.pageLayout().minimumMargins(), printer.pageLayout().units());
            const QRectF area = printer.pageRect(QPrinter::DevicePixel);
            const std::unique_ptr<layout::TextDocument> copy = pane->Clone();
            const layout::DocumentLayout lines(*copy, std::floor(area.width()), &printer);
            int pageFirst = 0;
            qreal pageTop = 0;
            for (int i = 0; i < lines.LineCount(); ++i) {
                const layout::DocumentLayout::Line line = lines.LineAt(i);
                if (i > pageFirst && line.top + line.height - pageTop > std::floor(area.height())) {
                    pageFirst = i;
                    pageTop = line.top;
                    expected.append(QStringList());
                }
                if (expected.isEmpty())
                    expected.append(QStringList());
                expected.last()
                    += copy->Text(line.position, line.position + line.length).split(u' ', Qt::SkipEmptyParts);
            }
            while (!expected.isEmpty() && expected.last().isEmpty())
                expected.removeLast();
        }
        const PdfJob& printed = job;
        const int pages = report::PrintDocumentPages(*pane, job.Printer(), [] {});
        const test_support::PdfRead read = test_support::ReadPdf(printed.Path());
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QVERIFY(pages >= 4);
        QCOMPARE(read.pageCount, pages);
        const QList<QStringList> words = PageWords(job, read);
        QCOMPARE(words, expected);
        QStringList all;
        for (const QStringList& page : words)
            all += page;
        QCOMPARE(all, pane->ToPlainText().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts));
    }

    // A job abandoned part-way on a CUPS queue never reaches paper: the spooler either never
    // gets it or holds it as cancelled, and no PDF comes out of the queue. A job sent next
    // on the same printer prints as usual.
    void abandonedJobNeverReachesThePrinter()
    {
        QVERIFY2(test_support::PrintSpoolerRunning(), "the CUPS daemon is not running (tools/start-print-spooler.sh)");
        const QPrinterInfo info = QPrinterInfo::printerInfo(QStringLiteral("TarvolinPDF"));
        QVERIFY2(!info.isNull(), "no CUPS queue TarvolinPDF (tools/start-print-spooler.sh)");
        QPrinter printer(info, QPrinter::HighResolution);
        const QString title = QStringLiteral("Tarvolin abandoned %1").arg(QCoreApplication::applicationPid());
        printer.setDocName(title);
        const QStringList before = test_support::SpoolerJobIds();
        const auto pane = NumberedPane(200, 1);
        {
            report::PagePrinter job(*pane, printer);
            job.Paginate();
            QVERIFY(job.PageCount() >= 3);
            job.PrintNextPage();
            job.PrintNextPage();
            job.Abandon();
        }
        QVERIFY(!printer.paintingActive());
        // Any job the spooler got in the meantime is a cancelled one.
        QCOMPARE(test_support::NewJobsNotCancelled(before), QStringList());

        // The next job on that printer goes out whole, and is the only PDF under its title.
        const QString nextTitle = title + QStringLiteral(" then");
        printer.setDocName(nextTitle);
        QCOMPARE(report::PrintDocumentPages(*pane, printer, [] {}) >= 3, true);
        QTRY_VERIFY_WITH_TIMEOUT(
            !test_support::SpooledPdfs(QString(nextTitle).replace(u' ', u'_') + QStringLiteral("*.pdf")).isEmpty(),
            60000);
        QCOMPARE(test_support::SpooledPdfs(QString(title).replace(u' ', u'_') + QStringLiteral("*.pdf")).size(), 1);
    }

    // A second Print while a job is still being sent is refused; the running job goes on.
    void busyPrinterRefusesASecondJob()
    {
        const auto pane = NumberedPane(50, 1);
        const auto other = test_support::BuildPaneContents({{QStringLiteral("second job"), 10}});
        PdfJob job;
        QString refusal;
        report::PrintDocumentPages(*pane, job.Printer(), [&] {
            try {
                report::PrintDocumentPages(*other, job.Printer(), [] {});
            } catch (const std::runtime_error& error) {
                refusal = QString::fromStdString(error.what());
            }
        });
        QVERIFY2(!refusal.isEmpty(), "the second job was not refused");
        const test_support::PdfRead read = test_support::ReadPdf(job.Path());
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(PrintedLines(job, read), NumberedLines(50));
    }

    void jobThatCannotStartThrows()
    {
        QTemporaryDir dir;
        PdfJob job;
        const QString path = dir.filePath(QStringLiteral("missing/job.pdf"));
        job.Printer().setOutputFileName(path);
        const auto pane = NumberedPane(3, 1);
        QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
        QString message;
        try {
            report::PrintDocumentPages(*pane, job.Printer(), [] {});
        } catch (const std::runtime_error& error) {
            message = QString::fromStdString(error.what());
        }
        QVERIFY2(message.contains(path), qPrintable(message));
        QVERIFY(!job.Printer().paintingActive());
        QVERIFY(!QFileInfo::exists(path));
    }

    // A failure between pages ends the job and frees the printer for the next one.
    void failureBetweenPagesReleasesThePrinter()
    {
        const auto pane = NumberedPane(80, 1);
        PdfJob job;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
            report::PrintDocumentPages(*pane, job.Printer(), [] { throw std::runtime_error("interrupted"); }));
        QVERIFY(!job.Printer().paintingActive());

        const auto small = NumberedPane(3, 1);
        QCOMPARE(report::PrintDocumentPages(*small, job.Printer(), [] {}), 1);
        const test_support::PdfRead read = test_support::ReadPdf(job.Path());
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(Texts(job.PageLines(read).first()), NumberedLines(3));
    }
};

QTEST_MAIN(PagePrinterTest)
#include "page_printer_test.moc"
