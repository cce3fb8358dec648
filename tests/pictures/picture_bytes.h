#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Little readers for the raw bytes of the picture files, so the tests see what is
// stored rather than what a decoder makes of it.

quint16 ReadLe16(const QByteArray& bytes, qsizetype at);
quint32 ReadLe32(const QByteArray& bytes, qsizetype at);
quint32 ReadBe32(const QByteArray& bytes, qsizetype at);

QByteArray ReadWholeFile(const QString& path);

// The single image of an icon file: its directory entry, its stored bytes, and its
// pixels decoded from an uncompressed 24-bit BMP layout (null if stored otherwise).
struct IcoImage {
    int width = 0, height = 0, bitCount = 0;
    QByteArray data;
    QImage pixels;
};
IcoImage ReadSingleIcoImage(const QByteArray& ico);
