#pragma once

#include <QAbstractTextDocumentLayout>

namespace layout {

// A document layout that lays out and paints nothing. A QTextDocument reports its edits
// (contentsChange) only while it has a layout, and Qt's own would lay every paragraph out
// again; this one sits in the layout slot so that editing stays cheap.
class NullDocumentLayout : public QAbstractTextDocumentLayout {
    Q_OBJECT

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

} // namespace layout
