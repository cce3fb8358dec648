#include "tools/draw_pictures/ico_writer.h"

#include <QtEndian>

namespace draw_pictures {

namespace {

void Put16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void Put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

} // namespace

QByteArray IcoFromImage(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    const int w = image.width();
    const int h = image.height();
    const int colourStride = (w * 3 + 3) & ~3;
    const int maskStride = ((w + 31) / 32) * 4;
    const quint32 dibSize = 40 + quint32(colourStride * h) + quint32(maskStride * h);

    QByteArray out;
    // ICONDIR: reserved, type 1 (icon), one image.
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 1);
    // ICONDIRENTRY: a size of 256 is written as 0.
    out.append(char(w >= 256 ? 0 : w));
    out.append(char(h >= 256 ? 0 : h));
    out.append(char(0)); // no palette
    out.append(char(0));
    Put16(out, 1); // planes
    Put16(out, 24); // bits per pixel
    Put32(out, dibSize);
    Put32(out, 6 + 16);

    // BITMAPINFOHEADER: the height counts the colour rows and the mask rows together.
    Put32(out, 40);
    Put32(out, quint32(w));
    Put32(out, quint32(h * 2));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0); // BI_RGB
    Put32(out, quint32(colourStride * h + maskStride * h));
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);

    // Rows run bottom-up, each pixel blue, green, red.
    for (int y = h - 1; y >= 0; --y) {
        const uchar* row = image.constScanLine(y);
        QByteArray line(colourStride, '\0');
        for (int x = 0; x < w; ++x) {
            line[x * 3] = char(row[x * 3 + 2]);
            line[x * 3 + 1] = char(row[x * 3 + 1]);
            line[x * 3 + 2] = char(row[x * 3]);
        }
        out.append(line);
    }
    // The AND mask: all clear, every pixel opaque.
    out.append(QByteArray(maskStride * h, '\0'));
    return out;
}

} // namespace draw_pictures
