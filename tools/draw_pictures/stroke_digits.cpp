/*
 * Turns a number into a path of open lines and curves, one digit after another. The digits are
 * laid out in units of the digit height, and a single transform at the end brings the whole row to
 * its size and place.
 */
#include "tools/draw_pictures/stroke_digits.h"

#include <QString>
#include <QTransform>

namespace draw_pictures {

namespace {

// Each digit in a box 0.6 wide and 1 high, y running down.
constexpr qreal digitWidth = 0.6;
constexpr qreal digitGap = 0.18;

// A character other than a digit, such as a minus sign, gives an empty path, yet the caller still
// moves on by a full digit width.
QPainterPath DigitOutline(QChar digit)
{
    QPainterPath p;
    switch (digit.unicode()) {
    case '0':
        p.addEllipse(QPointF(0.3, 0.5), 0.26, 0.5);
        break;
    case '1':
        p.moveTo(0.12, 0.2);
        p.lineTo(0.34, 0.0);
        p.lineTo(0.34, 1.0);
        // A new subpath, so the foot isn't joined to the stem by a stray line.
        p.moveTo(0.14, 1.0);
        p.lineTo(0.54, 1.0);
        break;
    case '2':
        p.moveTo(0.06, 0.26);
        p.cubicTo(0.08, 0.02, 0.52, -0.03, 0.54, 0.25);
        p.cubicTo(0.55, 0.45, 0.3, 0.62, 0.05, 1.0);
        p.lineTo(0.58, 1.0);
        break;
    case '3':
        p.moveTo(0.07, 0.12);
        p.cubicTo(0.2, -0.05, 0.54, -0.02, 0.52, 0.24);
        p.cubicTo(0.5, 0.42, 0.36, 0.47, 0.24, 0.47);
        p.cubicTo(0.46, 0.47, 0.58, 0.58, 0.57, 0.74);
        p.cubicTo(0.55, 1.03, 0.14, 1.05, 0.04, 0.86);
        break;
    case '4':
        p.moveTo(0.44, 1.0);
        p.lineTo(0.44, 0.0);
        p.lineTo(0.03, 0.7);
        p.lineTo(0.58, 0.7);
        break;
    case '5':
        p.moveTo(0.54, 0.0);
        p.lineTo(0.12, 0.0);
        p.lineTo(0.08, 0.45);
        p.cubicTo(0.22, 0.36, 0.57, 0.34, 0.57, 0.68);
        p.cubicTo(0.57, 1.03, 0.15, 1.05, 0.04, 0.86);
        break;
    case '6':
        p.moveTo(0.5, 0.04);
        p.cubicTo(0.2, 0.1, 0.04, 0.4, 0.04, 0.7);
        // The ellipse's leftmost point is 0.31 - 0.27 = 0.04 at height 0.7, just where the curve
        // ends.
        p.addEllipse(QPointF(0.31, 0.7), 0.27, 0.3);
        break;
    case '7':
        p.moveTo(0.03, 0.0);
        p.lineTo(0.57, 0.0);
        p.lineTo(0.22, 1.0);
        break;
    case '8':
        p.addEllipse(QPointF(0.3, 0.245), 0.215, 0.245);
        p.addEllipse(QPointF(0.3, 0.735), 0.26, 0.265);
        break;
    case '9':
        p.addEllipse(QPointF(0.29, 0.3), 0.27, 0.3);
        // Starts at the ellipse's rightmost point, 0.29 + 0.27 = 0.56.
        p.moveTo(0.56, 0.3);
        p.cubicTo(0.56, 0.6, 0.4, 0.9, 0.1, 0.96);
        break;
    default:
        break;
    }
    return p;
}

} // namespace

QPainterPath StrokeDigits(int number, QPointF centre, qreal height)
{
    const QString text = QString::number(number);
    QPainterPath all;
    qreal x = 0;
    for (QChar c : text) {
        all.addPath(DigitOutline(c).translated(x, 0));
        x += digitWidth + digitGap;
    }
    // The gap after the last digit doesn't count: two digits are 2 * 0.78 - 0.18 = 1.38 wide.
    const qreal width = x - digitGap;
    QTransform t;
    // Points are scaled first and then moved, although the calls stand the other way round. With
    // two digits, height 10 and centre (24, 24), the box's top-left corner lands at (24 - 6.9, 24
    // - 5) = (17.1, 19).
    t.translate(centre.x() - width * height / 2, centre.y() - height / 2);
    t.scale(height, height);
    return t.map(all);
}

} // namespace draw_pictures
