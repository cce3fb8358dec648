#include "image.h"

#include <QPainter>

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TImage::setPicture(const QPixmap& picture)
{
    picture_ = picture;
    update();
}

void TImage::setStretch(bool stretch)
{
    stretch_ = stretch;
    update();
}

void TImage::setProportional(bool proportional)
{
    proportional_ = proportional;
    update();
}

QRect TImage::PictureRect() const
{
    if (picture_.isNull())
        return {};
    if (!stretch_)
        return {QPoint(0, 0), picture_.deviceIndependentSize().toSize()};
    if (!proportional_)
        return rect();
    return {QPoint(0, 0), picture_.deviceIndependentSize().toSize().scaled(size(), Qt::KeepAspectRatio)};
}

void TImage::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter painter(this);
    const QRect target = PictureRect();
    if (target.size() != picture_.size())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, picture_);
}
