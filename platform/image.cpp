/*
 * Paints a picture that is loaded from its file on demand. The setters only store state and
 * request a repaint; paintEvent then fetches the picture through Picture and its place through
 * PictureRect.
 */
#include "platform/image.h"

#include <QPainter>

namespace platform {

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

QPixmap TImage::Picture() const
{
    if (!decoded_) {
        picture_.load(pictureFile_);
        // Set even when loading fails, so a bad file is not read again at each paint.
        decoded_ = true;
    }
    return picture_;
}

void TImage::SetPictureFile(const QString& fileName)
{
    picture_ = QPixmap();
    pictureFile_ = fileName;
    // An empty name leaves nothing to load.
    decoded_ = fileName.isEmpty();
    update();
}

void TImage::SetStretch(bool stretch)
{
    stretch_ = stretch;
    update();
}

void TImage::SetProportional(bool proportional)
{
    proportional_ = proportional;
    update();
}

QRect TImage::PictureRect() const
{
    const QPixmap picture = Picture();
    if (picture.isNull())
        return {};
    if (!stretch_)
        return {QPoint(0, 0), picture.deviceIndependentSize().toSize()};
    if (!proportional_)
        return rect();
    // A 200x100 picture in a 100x100 box becomes 100x50.
    return {QPoint(0, 0), picture.deviceIndependentSize().toSize().scaled(size(), Qt::KeepAspectRatio)};
}

void TImage::paintEvent(QPaintEvent*)
{
    const QPixmap picture = Picture();
    if (picture.isNull())
        return;
    QPainter painter(this);
    const QRect target = PictureRect();
    if (target.size() != picture.size())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, picture);
}

} // namespace platform
