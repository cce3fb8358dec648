#pragma once

#include <QPainterPath>
#include <QPointF>

namespace draw_pictures {

// The centre lines of a decimal number's digits, for stroking with a pen. Drawn from
// our own outlines rather than a font so the pictures look the same on every machine.
// The number is centred on `centre`; `height` is the digits' height in pixels.
QPainterPath StrokeDigits(int number, QPointF centre, qreal height);

} // namespace draw_pictures
