#include "platform/panel.h"

#include <QPainter>

namespace platform {

TPanel::TPanel(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
}

void TPanel::SetBevelOuter(Bevel bevel)
{
    outer_ = bevel;
    update();
}

void TPanel::SetBevelInner(Bevel bevel)
{
    inner_ = bevel;
    update();
}

namespace {

// One bevel along the edge of r: the left column and the top row in the top colour, the
// right column and the bottom row in the bottom colour, which also takes the top-right and
// bottom-left corners.
void DrawBevel(QPainter& painter, const QRect& r, TPanel::Bevel bevel, const QPalette& palette)
{
    if (bevel == TPanel::None || r.width() < 2 || r.height() < 2)
        return;
    const QColor light = palette.color(QPalette::Light);
    const QColor shadow = palette.color(QPalette::Dark);
    const QColor top = bevel == TPanel::Raised ? light : shadow;
    const QColor bottom = bevel == TPanel::Raised ? shadow : light;
    painter.fillRect(r.left(), r.top(), 1, r.height() - 1, top);
    painter.fillRect(r.left(), r.top(), r.width() - 1, 1, top);
    painter.fillRect(r.right(), r.top(), 1, r.height(), bottom);
    painter.fillRect(r.left(), r.bottom(), r.width(), 1, bottom);
}

} // namespace

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect r = rect();
    DrawBevel(painter, r, outer_, palette());
    if (outer_ != None)
        r.adjust(1, 1, -1, -1);
    DrawBevel(painter, r, inner_, palette());
}

} // namespace platform
