/*
 * Turns a PDF into pages of positioned words by running external tools and parsing what they
 * print, then puts the words of a page back into lines. ReadPdf takes the count and title from one
 * tool and the pages from the other. On a failure it sets error and keeps what was read until
 * then, so callers look at error before they use the pages.
 */
#include "tests/support/pdf_words.h"

#include "tests/support/external_tool.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>

namespace test_support {

PdfRead ReadPdf(const QString& path)
{
    PdfRead read;
    const ToolRun info = RunTool(QStringLiteral("pdfinfo"), {path});
    if (!info.ok) {
        read.error = info.error;
        return read;
    }
    const QString infoText = QString::fromUtf8(info.output);
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s*(\\d+)"), QRegularExpression::MultilineOption);
    static const QRegularExpression title(QStringLiteral("^Title:\\s*(.*)$"), QRegularExpression::MultilineOption);
    // Without a match the captured text is empty, which gives a count of 0 and an empty title.
    read.pageCount = pages.match(infoText).captured(1).toInt();
    read.title = title.match(infoText).captured(1).trimmed();

    const ToolRun text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!text.ok) {
        read.error = text.error;
        return read;
    }
    QXmlStreamReader xml(text.output);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QStringLiteral("page")) {
            // Words follow inside their page's element, so opening a page here makes it the target
            // of the words read next.
            read.pages.append(PdfPage {
                QSizeF(a.value(QStringLiteral("width")).toDouble(), a.value(QStringLiteral("height")).toDouble()), {}});
        } else if (xml.name() == QStringLiteral("word") && !read.pages.isEmpty()) {
            const QPointF topLeft(
                a.value(QStringLiteral("xMin")).toDouble(), a.value(QStringLiteral("yMin")).toDouble());
            const QPointF bottomRight(
                a.value(QStringLiteral("xMax")).toDouble(), a.value(QStringLiteral("yMax")).toDouble());
            read.pages.last().words.append(PdfWord {xml.readElementText(), QRectF(topLeft, bottomRight)});
        }
    }
    if (xml.hasError())
        read.error = QStringLiteral("pdftotext output: ") + xml.errorString();
    return read;
}

QList<PdfLine> LinesInside(const PdfPage& page, const QRectF& area)
{
    QList<PdfWord> words;
    for (const PdfWord& word : page.words) {
        // The centre decides, so a word cut by the edge can still count: one from 90 to 110 is
        // kept by an area that ends at 105.
        if (area.contains(word.box.center()))
            words.append(word);
    }
    // The grouping below compares a word only with the latest row, so it needs the words ordered
    // by their bottoms.
    std::sort(
        words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) { return a.box.bottom() < b.box.bottom(); });
    QList<QList<PdfWord>> rows;
    // Distance is measured from the row's first word, so a row cannot creep downwards: bottoms of
    // 100, 101.5 and 103 give the rows 100, 101.5 and 103, the last being 3 below the first.
    for (const PdfWord& word : words) {
        // Words of one line share a baseline; fonts of one line differ by far less than a line.
        if (rows.isEmpty() || word.box.bottom() - rows.last().first().box.bottom() > 2.0) {
            rows.append(QList<PdfWord>());
        }
        rows.last().append(word);
    }
    QList<PdfLine> lines;
    for (QList<PdfWord>& row : rows) {
        std::sort(
            row.begin(), row.end(), [](const PdfWord& a, const PdfWord& b) { return a.box.left() < b.box.left(); });
        PdfLine line;
        for (const PdfWord& word : row) {
            line.text += (line.text.isEmpty() ? QString() : QStringLiteral(" ")) + word.text;
            line.box = line.box.isNull() ? word.box : line.box.united(word.box);
        }
        lines.append(line);
    }
    return lines;
}

} // namespace test_support
