#include "tools/draw_pictures/pictures.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace draw_pictures {

// An invented gentleman of some past century, in the manner of a steel engraving: every
// tone is made of lines that follow the form, thicker where it is darker. Drawn four
// times over size in a 72-unit frame and scaled down, which leaves the lines as a fine
// grey texture at the real size.

namespace {

constexpr int size = 72;
constexpr int oversample = 4;

using Curve = std::vector<QPointF>;
using Tone = std::function<qreal(QPointF)>; // darkness: 0 paper, 1 full ink

qreal Smoothstep(qreal edge0, qreal edge1, qreal x)
{
    const qreal t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

qreal Bump(QPointF p, QPointF centre, qreal radius)
{
    const QPointF d = p - centre;
    return std::exp(-(d.x() * d.x() + d.y() * d.y()) / (radius * radius));
}

// Draws each curve as short segments whose width follows the darkness at that place.
void Engrave(
    QPainter& painter, const QPainterPath& region, const std::vector<Curve>& curves, const Tone& tone, qreal spacing)
{
    painter.save();
    painter.setClipPath(region, Qt::IntersectClip);
    QPen pen(Qt::black);
    pen.setCapStyle(Qt::RoundCap);
    for (const Curve& curve : curves) {
        for (std::size_t i = 1; i < curve.size(); ++i) {
            const QPointF mid = (curve[i - 1] + curve[i]) / 2;
            const qreal width = spacing * 0.9 * std::clamp(tone(mid), 0.0, 1.0);
            if (width < 0.06)
                continue;
            pen.setWidthF(width);
            painter.setPen(pen);
            painter.drawLine(curve[i - 1], curve[i]);
        }
    }
    painter.restore();
}

// Parallel lines at `angle` degrees, spaced `spacing` apart, covering the whole frame.
std::vector<Curve> StraightLines(qreal angle, qreal spacing, qreal wave = 0, qreal waveLength = 1)
{
    std::vector<Curve> curves;
    const qreal a = angle * M_PI / 180;
    const QPointF along(std::cos(a), std::sin(a));
    const QPointF across(-along.y(), along.x());
    const QPointF centre(size / 2.0, size / 2.0);
    for (qreal offset = -size; offset <= size; offset += spacing) {
        Curve c;
        for (qreal t = -size; t <= size; t += 0.5)
            c.push_back(centre + across * (offset + wave * std::sin(t / waveLength)) + along * t);
        curves.push_back(std::move(c));
    }
    return curves;
}

// Horizontal lines through the middle of every `step`-th pixel row: a ground of even
// rows that stays crisp at the real size instead of beating against the pixel grid.
std::vector<Curve> RowLines(int step)
{
    std::vector<Curve> curves;
    for (int row = 0; row < size; row += step) {
        Curve c;
        for (qreal x = 0; x <= size; x += 0.5)
            c.push_back(QPointF(x, row + 0.5));
        curves.push_back(std::move(c));
    }
    return curves;
}

// Ellipses around one centre, growing by `spacing`, for shapes that swell toward the eye.
std::vector<Curve> ContourLines(QPointF centre, qreal rx, qreal ry, qreal spacing)
{
    std::vector<Curve> curves;
    for (qreal k = spacing; k <= std::max(rx, ry) * 1.6; k += spacing) {
        const qreal sx = rx * k / std::max(rx, ry);
        const qreal sy = ry * k / std::max(rx, ry);
        Curve c;
        for (int i = 0; i <= 160; ++i) {
            const qreal t = 2 * M_PI * i / 160;
            c.push_back(centre + QPointF(sx * std::cos(t), sy * std::sin(t)));
        }
        curves.push_back(std::move(c));
    }
    return curves;
}

// Strands that leave the crown and comb down and outward in slow waves.
std::vector<Curve> HairStrands(QPointF crown, qreal spacing)
{
    std::vector<Curve> curves;
    for (qreal a = -1.2; a <= 1.2001; a += spacing / 20) {
        Curve c;
        for (qreal t = 0; t <= 1.0; t += 0.01) {
            const qreal spread = a * (3 + 17 * std::sqrt(t));
            c.push_back(crown + QPointF(spread + 0.7 * std::sin(t * 14 + a * 6), 40 * t));
        }
        curves.push_back(std::move(c));
    }
    return curves;
}

// The coat's folds: curves that follow the line of the shoulders, lower and lower.
qreal ShoulderLine(qreal x)
{
    return 50.5 + 0.013 * (x - 36) * (x - 36);
}

std::vector<Curve> ShoulderLines(qreal spacing)
{
    std::vector<Curve> curves;
    for (qreal k = -4; k <= 30; k += spacing) {
        Curve c;
        for (qreal x = -2; x <= size + 2; x += 0.5)
            c.push_back(QPointF(x, ShoulderLine(x) + k * (1 - 0.004 * (x - 36) * (x - 36) / 4)));
        curves.push_back(std::move(c));
    }
    return curves;
}

const QPointF headCentre(36, 29.5);
constexpr qreal headRx = 10.2;
constexpr qreal headRy = 13.2;

QPainterPath OvalFrame()
{
    QPainterPath p;
    p.addEllipse(QPointF(36, 36), 33.5, 35);
    return p;
}

QPainterPath CoatShape()
{
    QPainterPath p;
    p.moveTo(-2, size + 2);
    for (qreal x = -2; x <= size + 2; x += 1)
        p.lineTo(x, ShoulderLine(x));
    p.lineTo(size + 2, size + 2);
    p.closeSubpath();
    return p;
}

QPainterPath CravatShape()
{
    QPainterPath p;
    p.moveTo(30.5, 48.5);
    p.cubicTo(32, 52, 34, 54, 36, 55);
    p.cubicTo(38, 54, 40, 52, 41.5, 48.5);
    p.lineTo(43, 51);
    p.cubicTo(41, 56, 39, 62, 36.5, 66);
    p.cubicTo(34, 62, 31, 56, 29, 51);
    p.closeSubpath();
    return p;
}

QPainterPath NeckShape()
{
    QPainterPath p;
    p.moveTo(31, 36);
    p.lineTo(41, 36);
    p.lineTo(42, 50);
    p.cubicTo(40, 53, 32, 53, 30, 50);
    p.closeSubpath();
    return p;
}

QPainterPath HeadShape()
{
    QPainterPath p;
    p.addEllipse(headCentre, headRx, headRy);
    return p;
}

QPainterPath HairShape()
{
    // Short hair brushed up from a high forehead, with sideburns down the cheeks. Its
    // inner edge is the hairline and the face's own outline, so it is drawn over the face.
    QPainterPath p;
    p.moveTo(25.6, 39);
    p.cubicTo(22.5, 36, 21.5, 30, 22.6, 24);
    p.cubicTo(23.5, 15, 29, 11.5, 36, 11.3);
    p.cubicTo(43, 11.5, 48.5, 15, 49.4, 24);
    p.cubicTo(50.5, 30, 49.5, 36, 46.4, 39);
    p.lineTo(45.3, 39);
    p.cubicTo(46, 33, 46.2, 26, 45, 23);
    p.cubicTo(43.5, 19.8, 40, 18.6, 37.5, 18.8);
    p.cubicTo(33, 18.2, 28.5, 19.5, 27, 23);
    p.cubicTo(25.8, 26, 26, 33, 26.7, 39);
    p.closeSubpath();
    return p;
}

void DrawBackground(QPainter& painter)
{
    // The light falls from the upper left: the ground darkens a little toward the right
    // and the bottom.
    const Tone ground
        = [](QPointF p) { return 0.1 + 0.2 * Smoothstep(10, 66, p.x()) + 0.06 * Smoothstep(40, 72, p.y()); };
    Engrave(painter, OvalFrame(), RowLines(2), ground, 2);
}

void DrawFrame(QPainter& painter)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 0.8));
    painter.drawEllipse(QPointF(36, 36), 33.5, 35);
    painter.setPen(QPen(Qt::black, 0.35));
    painter.drawEllipse(QPointF(36, 36), 34.6, 36.1);
}

void DrawCoat(QPainter& painter)
{
    QPainterPath coat = CoatShape().intersected(OvalFrame());
    painter.fillPath(coat, Qt::white);
    const Tone cloth = [](QPointF p) {
        return 0.82 - 0.4 * Bump(p, QPointF(17, 58), 9) - 0.15 * Bump(p, QPointF(52, 58), 6)
             + 0.1 * Smoothstep(50, 70, p.x());
    };
    Engrave(painter, coat, ShoulderLines(1.3), cloth, 1.3);
    // Cross-hatching where the cloth turns away from the light.
    const Tone deep = [&](QPointF p) { return 1.6 * (cloth(p) - 0.62); };
    Engrave(painter, coat, StraightLines(62, 1.5), deep, 1.5);

    // Lapel edges.
    painter.setPen(QPen(Qt::black, 0.5, Qt::SolidLine, Qt::RoundCap));
    QPainterPath lapels;
    lapels.moveTo(29, 51);
    lapels.cubicTo(29.5, 58, 32, 66, 34, 72);
    lapels.moveTo(43, 51);
    lapels.cubicTo(42.5, 58, 40, 66, 38.5, 72);
    painter.drawPath(lapels.intersected(OvalFrame()));
}

void DrawCravat(QPainter& painter)
{
    const QPainterPath cravat = CravatShape();
    painter.fillPath(cravat, Qt::white);
    const Tone folds
        = [](QPointF p) { return 0.12 + 0.45 * Smoothstep(36, 43, p.x()) + 0.2 * Smoothstep(56, 66, p.y()); };
    Engrave(painter, cravat, StraightLines(100, 1.1, 0.4, 2), folds, 1.1);
    painter.setPen(QPen(QColor(40, 40, 40), 0.35));
    painter.drawPath(cravat);

    // Stand-up shirt collar points either side of the chin, and the cravat's knot.
    QPainterPath collar;
    collar.moveTo(28.6, 50);
    collar.lineTo(30, 39.8);
    collar.lineTo(34.6, 50.5);
    collar.closeSubpath();
    collar.moveTo(43.4, 50);
    collar.lineTo(42, 39.8);
    collar.lineTo(37.4, 50.5);
    collar.closeSubpath();
    painter.fillPath(collar, Qt::white);
    const Tone crease = [](QPointF p) { return 0.1 + 0.4 * Smoothstep(37, 42, p.x()); };
    Engrave(painter, collar, StraightLines(75, 1.0), crease, 1.0);
    painter.setPen(QPen(QColor(30, 30, 30), 0.35));
    painter.drawPath(collar);

    QPainterPath knot;
    knot.addEllipse(QPointF(36, 51.2), 2.3, 1.7);
    const Tone dark = [](QPointF) { return 0.75; };
    painter.fillPath(knot, Qt::white);
    Engrave(painter, knot, StraightLines(90, 0.8), dark, 0.8);
}

void DrawNeck(QPainter& painter)
{
    const QPainterPath neck = NeckShape();
    painter.fillPath(neck, Qt::white);
    const Tone skin
        = [](QPointF p) { return 0.15 + 0.4 * Smoothstep(35, 42, p.x()) + 0.35 * Bump(p, QPointF(37, 43.5), 3.5); };
    Engrave(painter, neck, ContourLines(QPointF(36, 38), 6, 13, 1.0), skin, 1.0);
}

void DrawHair(QPainter& painter)
{
    const QPainterPath hair = HairShape();
    painter.fillPath(hair, Qt::white);
    const Tone locks = [](QPointF p) {
        // Locks catch the light in bands that fan out from the crown.
        const qreal fan = std::atan2(p.x() - 35, p.y() - 11.5);
        const qreal sheen = std::max(0.0, std::sin(fan * 9)) * 0.25;
        return 0.7 + 0.2 * Smoothstep(36, 47, p.x()) - 0.35 * Bump(p, QPointF(30, 15), 5) - sheen;
    };
    Engrave(painter, hair, HairStrands(QPointF(35, 11.5), 0.95), locks, 0.95);
}

void DrawFace(QPainter& painter)
{
    const QPainterPath head = HeadShape();
    painter.fillPath(head, Qt::white);
    const Tone skin = [](QPointF p) {
        qreal d = 0.04 + 0.42 * Smoothstep(38, 46.5, p.x());
        d += 0.22 * Bump(p, QPointF(38.8, 33.6), 1.5); // shadow of the nose
        d += 0.22 * Bump(p, QPointF(31.5, 27.6), 2.0); // eye sockets
        d += 0.3 * Bump(p, QPointF(40.6, 27.6), 2.0);
        d += 0.25 * Bump(p, QPointF(36, 40.5), 2.2); // under the lower lip
        d += 0.35 * Smoothstep(40.5, 43, p.y()); // under the jaw
        return d;
    };
    Engrave(painter, head, ContourLines(QPointF(34, 28.5), headRx, headRy, 1.0), skin, 1.0);
    const Tone shade = [&](QPointF p) { return 2.0 * (skin(p) - 0.56); };
    Engrave(painter, head, StraightLines(-35, 1.0), shade, 1.0);

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    // The jaw's outline, stronger on the shadow side.
    QPainterPath jaw;
    jaw.moveTo(26.5, 31);
    jaw.cubicTo(27.5, 38, 31, 42.5, 36, 42.7);
    painter.setPen(QPen(Qt::black, 0.35, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(jaw);
    QPainterPath jawShadow;
    jawShadow.moveTo(36, 42.7);
    jawShadow.cubicTo(41, 42.5, 44.5, 38, 45.5, 31);
    painter.setPen(QPen(Qt::black, 0.7, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(jawShadow);

    // Brows, eyes, nose and mouth.
    QPen feature(Qt::black, 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(feature);
    QPainterPath brows;
    brows.moveTo(28.3, 25.2);
    brows.quadTo(31, 23.6, 33.8, 24.8);
    brows.moveTo(38.3, 24.8);
    brows.quadTo(41, 23.6, 43.5, 25.4);
    painter.drawPath(brows);

    feature.setWidthF(0.38);
    painter.setPen(feature);
    QPainterPath lids;
    lids.moveTo(29.3, 28.2);
    lids.quadTo(31.5, 26.6, 33.6, 28.1);
    lids.moveTo(38.6, 28.1);
    lids.quadTo(40.7, 26.6, 42.8, 28.2);
    painter.drawPath(lids);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPointF(31.6, 28.2), 0.7, 0.65);
    painter.drawEllipse(QPointF(40.6, 28.2), 0.7, 0.65);
    painter.setBrush(Qt::NoBrush);

    painter.setPen(feature);
    QPainterPath nose;
    nose.moveTo(37.2, 28.8);
    nose.cubicTo(37.6, 31, 38.6, 33, 38.4, 34.6);
    nose.quadTo(37.2, 35.6, 35.6, 35.1);
    painter.drawPath(nose);

    feature.setWidthF(0.55);
    painter.setPen(feature);
    QPainterPath mouth;
    mouth.moveTo(32.4, 38.2);
    mouth.quadTo(35.5, 38.9, 39.2, 38.0);
    painter.drawPath(mouth);
    feature.setWidthF(0.3);
    painter.setPen(feature);
    QPainterPath lip;
    lip.moveTo(34, 39.8);
    lip.quadTo(35.8, 40.3, 37.8, 39.7);
    painter.drawPath(lip);
}

} // namespace

QImage DrawAboutPortrait()
{
    QImage canvas(size * oversample, size * oversample, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.scale(oversample, oversample);
        DrawBackground(painter);
        // The sitter is drawn a little larger than his sketch, filling the oval.
        painter.save();
        painter.setClipPath(OvalFrame());
        painter.translate(36, 48);
        painter.scale(1.15, 1.15);
        painter.translate(-36, -48);
        DrawCoat(painter);
        DrawNeck(painter);
        DrawCravat(painter);
        DrawFace(painter);
        DrawHair(painter);
        painter.restore();
        DrawFrame(painter);
    }
    QImage small = canvas.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Grey tones only, still stored as RGB.
    return small.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
}

} // namespace draw_pictures
