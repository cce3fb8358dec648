#include "tools/draw_pictures/pictures.h"

#include <QPainter>

#include <algorithm>
#include <array>

namespace draw_pictures {

namespace {

// The tiling on a 48-pixel square, as the pixel columns and rows of its edges: two
// 14-pixel squares stacked at the top left, a tall strip beside them, a wide block
// under them and the large rectangle that is the right half.
struct Cell {
    int left, top, right, bottom; // edge lines, inclusive
};
constexpr std::array<Cell, 5> cells {{
    {0, 0, 14, 14}, // upper small square
    {0, 14, 14, 28}, // lower small square
    {14, 0, 24, 28}, // the taller rectangle
    {0, 28, 24, 47}, // the wider rectangle
    {24, 0, 47, 47}, // the large rectangle, right half
}};

// The tiling on a square image of any size: the 48-pixel edges scaled, each edge line as
// thick as one pixel of the 48-pixel drawing (at least one), the outer ones flush with
// the image's sides. At 48 this is the 48-pixel drawing exactly.
void DrawTiling(
    QImage& image, const std::array<QColor, 5>& fills, const std::array<QColor, 5>& shades, const QColor& edge)
{
    const int size = image.width();
    const int line = std::max(1, (size + 24) / 48);
    const auto at = [&](int edge48) { return edge48 == 47 ? size - line : (edge48 * size + 24) / 48; };
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Cell& c = cells[i];
        // A soft fall from the top-left to the bottom-right gives each face some depth.
        const QRect inside(QPoint(at(c.left) + line, at(c.top) + line), QPoint(at(c.right) - 1, at(c.bottom) - 1));
        QLinearGradient gradient(inside.topLeft(), inside.bottomRight());
        gradient.setColorAt(0, fills[i]);
        gradient.setColorAt(1, shades[i]);
        painter.fillRect(inside, gradient);
    }
    for (const Cell& c : cells) {
        const int left = at(c.left), top = at(c.top), right = at(c.right) + line - 1, bottom = at(c.bottom) + line - 1;
        painter.fillRect(QRect(QPoint(left, top), QPoint(right, top + line - 1)), edge);
        painter.fillRect(QRect(QPoint(left, bottom - line + 1), QPoint(right, bottom)), edge);
        painter.fillRect(QRect(QPoint(left, top), QPoint(left + line - 1, bottom)), edge);
        painter.fillRect(QRect(QPoint(right - line + 1, top), QPoint(right, bottom)), edge);
    }
}

} // namespace

QImage DrawMainIcon(int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    DrawTiling(image,
        {QColor(0xe4, 0xf2, 0xfd), QColor(0xd2, 0xe8, 0xfb), QColor(0xbf, 0xde, 0xf8), QColor(0xac, 0xd3, 0xf4),
            QColor(0x9a, 0xc8, 0xf0)},
        {QColor(0xcc, 0xe4, 0xf9), QColor(0xb9, 0xda, 0xf6), QColor(0xa5, 0xcf, 0xf2), QColor(0x92, 0xc3, 0xee),
            QColor(0x78, 0xb3, 0xe8)},
        QColor(0x1c, 0x55, 0x9c));
    return image.convertToFormat(QImage::Format_RGB888);
}

QImage DrawAboutTile()
{
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The large rectangle lets most of the background show through it.
    DrawTiling(image,
        {QColor(0x4a, 0x8f, 0xdc, 150), QColor(0x43, 0x88, 0xd8, 135), QColor(0x3c, 0x80, 0xd3, 120),
            QColor(0x35, 0x78, 0xce, 105), QColor(0x2e, 0x70, 0xc8, 40)},
        {QColor(0x3c, 0x80, 0xd3, 170), QColor(0x35, 0x78, 0xce, 155), QColor(0x2e, 0x70, 0xc8, 140),
            QColor(0x27, 0x68, 0xc2, 125), QColor(0x20, 0x60, 0xbc, 60)},
        QColor(0x12, 0x4a, 0x98, 235));
    return image;
}

} // namespace draw_pictures
