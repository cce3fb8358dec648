#include "tools/draw_pictures/palette_quantiser.h"
#include "tools/draw_pictures/pictures.h"
#include "tools/draw_pictures/stroke_digits.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace draw_pictures {

namespace {

constexpr int width = 285;
constexpr int height = 177;
// 13 x 8 units in 285 x 177 pixels: 21.6 pixels a unit both ways, with a 2-pixel
// margin. Grid lines sit on pixel centres so that they stay one pixel thin.
constexpr qreal unit = 21.6;
constexpr int margin = 2;

// The pixel column (or row) of a grid line, and its centre.
int EdgePixel(int units)
{
    return margin + int(std::round(units * unit));
}
qreal Edge(int units)
{
    return EdgePixel(units) + 0.5;
}

struct Square {
    int left, top, side; // in units
    int arcX, arcY; // centre of the spiral's arc inside it, in units
    int fromX, fromY; // where the arc enters the square, in units
};

// The squares from the outside in, each placed counter-clockwise from the one before:
// 8 on the right, 5 at the top left, 3 below it, 2 beside the 3, then the two 1s above
// the 2. Each arc is centred on a corner of its square and meets the next one at a
// shared corner with the same tangent.
constexpr Square squares[] = {
    {5, 0, 8, 5, 8, 13, 8},
    {0, 0, 5, 5, 5, 5, 0},
    {0, 5, 3, 3, 5, 0, 5},
    {3, 6, 2, 3, 6, 3, 8},
    {4, 5, 1, 4, 6, 5, 6},
    {3, 5, 1, 4, 6, 4, 5},
};

QPointF GridPoint(int x, int y)
{
    return {Edge(x), Edge(y)};
}

void DrawTiling(QPainter& painter)
{
    // Each edge as a one-pixel column or row; edges that squares share coincide.
    const QColor line(0x9c, 0xc9, 0xee);
    for (const Square& s : squares) {
        const int x0 = EdgePixel(s.left), x1 = EdgePixel(s.left + s.side);
        const int y0 = EdgePixel(s.top), y1 = EdgePixel(s.top + s.side);
        painter.fillRect(QRect(x0, y0, x1 - x0 + 1, 1), line);
        painter.fillRect(QRect(x0, y1, x1 - x0 + 1, 1), line);
        painter.fillRect(QRect(x0, y0, 1, y1 - y0 + 1), line);
        painter.fillRect(QRect(x1, y0, 1, y1 - y0 + 1), line);
    }
}

void DrawSpiral(QPainter& painter)
{
    QPainterPath spiral;
    spiral.moveTo(GridPoint(squares[0].fromX, squares[0].fromY));
    for (const Square& s : squares) {
        const QPointF centre = GridPoint(s.arcX, s.arcY);
        const QPointF from = GridPoint(s.fromX, s.fromY);
        // The arc's centre is a corner of its square, so its radii run to the far sides.
        // The two differ by a rounding pixel at most: an ellipse arc keeps every arc's
        // ends on the grid's corners.
        const qreal rx = std::max(std::abs(Edge(s.left) - centre.x()), std::abs(Edge(s.left + s.side) - centre.x()));
        const qreal ry = std::max(std::abs(Edge(s.top) - centre.y()), std::abs(Edge(s.top + s.side) - centre.y()));
        const QRectF box(centre.x() - rx, centre.y() - ry, 2 * rx, 2 * ry);
        // Angles are counter-clockwise with y up; the spiral turns clockwise on screen
        // in those terms, so every sweep is +90 degrees from the entry point's angle.
        const qreal start = std::atan2(-(from.y() - centre.y()) / ry, (from.x() - centre.x()) / rx) * 180.0 / M_PI;
        spiral.arcTo(box, start, 90);
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0x6f, 0xae, 0xe3), 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(spiral);
}

void DrawLabels(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    for (const Square& s : squares) {
        const QPointF middle = (GridPoint(s.left, s.top) + GridPoint(s.left + s.side, s.top + s.side)) / 2;
        // Nudged toward the arc's centre, away from the curve that crosses the square.
        const QPointF towardCentre = GridPoint(s.arcX, s.arcY) - middle;
        const QPointF at = middle + towardCentre * 0.22;
        const qreal size = 7.5 + 2.6 * s.side;
        painter.setPen(
            QPen(QColor(0x8c, 0x8c, 0x8c), std::max(1.0, size * 0.09), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(StrokeDigits(s.side, at, size));
    }
}

} // namespace

QImage DrawAboutBackground()
{
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        DrawTiling(painter);
        DrawLabels(painter);
        DrawSpiral(painter);
    }
    return QuantiseToPalette(canvas, backgroundPaletteSize);
}

} // namespace draw_pictures
