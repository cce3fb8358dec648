#pragma once

#include <QList>
#include <QRectF>
#include <QString>

namespace test_support {

struct PdfWord {
    QString text;
    QRectF box; // in points, from the page's top-left corner
};

struct PdfPage {
    QSizeF size; // in points
    QList<PdfWord> words;
};

struct PdfRead {
    QList<PdfPage> pages;
    int pageCount = 0; // as pdfinfo counts them
    QString title;
    QString error;
};

// Reads a PDF with poppler's pdfinfo and pdftotext -bbox.
PdfRead ReadPdf(const QString& path);

// A page's text lines, top to bottom: the words whose centre lies inside `area` (pdftotext
// also reports text that is clipped away), grouped by their baseline, left to right.
struct PdfLine {
    QString text;
    QRectF box;
};
QList<PdfLine> LinesInside(const PdfPage& page, const QRectF& area);

} // namespace test_support
