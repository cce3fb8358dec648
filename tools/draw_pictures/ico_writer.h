#pragma once

#include <QByteArray>
#include <QImage>

namespace draw_pictures {

// A Windows icon file holding one uncompressed 24-bit image (BMP layout with an
// all-clear AND mask), the form every version of Windows reads.
QByteArray IcoFromImage(const QImage& image);

} // namespace draw_pictures
