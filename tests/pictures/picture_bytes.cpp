/*
 * Reads integers of either byte order from a byte array and takes a one-image icon file apart. The
 * integer readers return 0 when their bytes would run past the end, so ReadSingleIcoImage can
 * compare header fields of a short image without checking the size first. That function fills its
 * result in stages, directory fields, then data, then pixels, and returns what it has so far at
 * the first check that fails.
 */
#include "tests/pictures/picture_bytes.h"

#include <QFile>
#include <QtEndian>

quint16 ReadLe16(const QByteArray& bytes, qsizetype at)
{
    return at + 2 <= bytes.size() ? qFromLittleEndian<quint16>(bytes.constData() + at) : 0;
}

quint32 ReadLe32(const QByteArray& bytes, qsizetype at)
{
    return at + 4 <= bytes.size() ? qFromLittleEndian<quint32>(bytes.constData() + at) : 0;
}

quint32 ReadBe32(const QByteArray& bytes, qsizetype at)
{
    return at + 4 <= bytes.size() ? qFromBigEndian<quint32>(bytes.constData() + at) : 0;
}

QByteArray ReadWholeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

IcoImage ReadSingleIcoImage(const QByteArray& ico)
{
    IcoImage result;
    if (ico.size() < 22 || ReadLe16(ico, 0) != 0 || ReadLe16(ico, 2) != 1 || ReadLe16(ico, 4) != 1)
        return result;
    // A size byte holds at most 255, so 0 stands for 256.
    result.width = quint8(ico[6]) == 0 ? 256 : quint8(ico[6]);
    result.height = quint8(ico[7]) == 0 ? 256 : quint8(ico[7]);
    result.bitCount = ReadLe16(ico, 12);
    const quint32 size = ReadLe32(ico, 14);
    const quint32 offset = ReadLe32(ico, 18);
    if (qsizetype(offset) + qsizetype(size) > ico.size())
        return result;
    result.data = ico.mid(offset, size);

    // BITMAPINFOHEADER of a 24-bit, uncompressed image whose height counts the mask too.
    const QByteArray& dib = result.data;
    const int w = int(ReadLe32(dib, 4));
    const int h2 = int(ReadLe32(dib, 8));
    if (ReadLe32(dib, 0) != 40 || ReadLe16(dib, 14) != 24 || ReadLe32(dib, 16) != 0 || w != result.width
        || h2 != 2 * result.height)
        return result;
    const int h = h2 / 2;
    // Rows are padded to a multiple of 4 bytes: width 5 gives 15 + 3 = 18, masked to 16.
    const int stride = (w * 3 + 3) & ~3;
    if (dib.size() < 40 + stride * h)
        return result;
    QImage pixels(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        // Rows are stored bottom up, so y = 0 reads the last one.
        const char* row = dib.constData() + 40 + qsizetype(stride) * (h - 1 - y);
        for (int x = 0; x < w; ++x)
            pixels.setPixel(x, y, qRgb(quint8(row[x * 3 + 2]), quint8(row[x * 3 + 1]), quint8(row[x * 3])));
    }
    result.pixels = pixels;
    return result;
}
