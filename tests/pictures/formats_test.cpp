// The committed pictures are read byte by byte for the formats the program promises,
// and the same pictures are loaded back through the compiled-in resource.

#include "resources/picture_paths.h"
#include "tests/pictures/picture_bytes.h"

#include <QFile>
#include <QImage>
#include <QSet>
#include <QTest>

namespace {

// PICTURES_DIR has to be a string literal supplied by the build, because it is joined to the slash
// at compile time. Names may contain subfolders, as in windows/mainicon.ico.
QString PicturePath(const QString& name)
{
    return QStringLiteral(PICTURES_DIR "/") + name;
}

// Holds what ReadPng found, with defaults that a good file would not produce. Colour type starts
// at -1 because 0 is itself a valid PNG colour type (greyscale), so a missing IHDR can't pass for
// one.
struct PngHeader {
    bool signature = false;
    int width = 0, height = 0, bitDepth = 0, colourType = -1;
    QList<QByteArray> chunkTypes;
    // Stays at -1 when there is no PLTE chunk, and is also -1 when the chunk's length is not a
    // multiple of three.
    int paletteEntries = -1;
};

// Walks the chunk list without decoding pixels or checking CRCs. Without the signature the loop
// never starts, so the defaults come back and the chunk list is empty.
PngHeader ReadPng(const QByteArray& bytes)
{
    PngHeader png;
    png.signature = bytes.startsWith(QByteArray::fromHex("89504e470d0a1a0a"));
    qsizetype at = 8;
    // Twelve bytes is the smallest chunk: four for the length, four for the type, none of data and
    // four for the CRC. A shorter tail ends the walk.
    while (png.signature && at + 12 <= bytes.size()) {
        const quint32 length = ReadBe32(bytes, at);
        const QByteArray type = bytes.mid(at + 4, 4);
        png.chunkTypes << type;
        // The data begins at offset 8 of the chunk: width and height take four big-endian bytes
        // each, then come one byte of bit depth and one of colour type.
        if (type == "IHDR" && length >= 13) {
            png.width = int(ReadBe32(bytes, at + 8));
            png.height = int(ReadBe32(bytes, at + 12));
            png.bitDepth = quint8(bytes[at + 16]);
            png.colourType = quint8(bytes[at + 17]);
        } else if (type == "PLTE") {
            // Each entry is three bytes of RGB, so a 171-byte chunk gives the 57 entries expected
            // of the background.
            png.paletteEntries = length % 3 == 0 ? int(length / 3) : -1;
        }
        // The stored length covers the data alone, so the other 12 bytes are added. An IHDR with
        // 13 data bytes at offset 8 leads to the next chunk at 33.
        at += 12 + qsizetype(length);
    }
    return png;
}

struct JpegHeader {
    bool soi = false, jfifFirst = false;
    // A list rather than a single value, so that the test can demand exactly one frame and tell
    // baseline (0xc0) from progressive (0xc2).
    QList<int> frameMarkers; // every SOFn marker met before the scan
    int precision = 0, width = 0, height = 0, components = 0;
};

// Steps from segment to segment after the two-byte start marker, and stops at the scan, at a byte
// that is not 0xff or near the end of the data.
JpegHeader ReadJpeg(const QByteArray& bytes)
{
    JpegHeader jpeg;
    jpeg.soi = bytes.startsWith("\xff\xd8");
    qsizetype at = 2;
    bool first = true;
    while (jpeg.soi && at + 4 <= bytes.size() && quint8(bytes[at]) == 0xff) {
        const int marker = quint8(bytes[at + 1]);
        // Segment lengths are big-endian and count their own two bytes but not the marker, which
        // is why the step below adds two. A 16-byte JFIF segment at offset 2 leads to offset 20.
        const int length = (quint8(bytes[at + 2]) << 8) | quint8(bytes[at + 3]);
        if (first)
            jpeg.jfifFirst = marker == 0xe0 && bytes.mid(at + 4, 5) == QByteArray("JFIF\0", 5);
        first = false;
        // The range 0xc0 to 0xcf also contains three markers that are not frames: Huffman tables
        // (0xc4), a reserved code (0xc8) and arithmetic coding conditions (0xcc).
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            jpeg.frameMarkers << marker;
            jpeg.precision = quint8(bytes[at + 4]);
            jpeg.height = (quint8(bytes[at + 5]) << 8) | quint8(bytes[at + 6]);
            jpeg.width = (quint8(bytes[at + 7]) << 8) | quint8(bytes[at + 8]);
            jpeg.components = quint8(bytes[at + 9]);
        }
        // Compressed data follows the scan header and has no segment lengths to step by.
        if (marker == 0xda) // start of scan: the headers are over
            break;
        at += 2 + length;
    }
    return jpeg;
}

} // namespace

// Checks come in two kinds: the header readers above look at raw bytes, which a decoder would
// hide, while QImage is used for what the pixels look like. Qt Test runs a slot once for each row
// of its _data partner.
class PicturesFormats : public QObject {
    Q_OBJECT

private slots:
    void pngFormats_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("colourType");
        QTest::addColumn<int>("paletteEntries"); // -1: no palette
        // PNG colour types: 2 RGB, 3 palette, 6 RGBA.
        QTest::newRow("icon") << "mainicon.png" << 48 << 48 << 2 << -1;
        QTest::newRow("background") << "about_background.png" << 285 << 177 << 3 << 57;
        QTest::newRow("tile") << "about_tile.png" << 48 << 48 << 6 << -1;
    }

    void pngFormats()
    {
        QFETCH(QString, file);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, colourType);
        QFETCH(int, paletteEntries);
        const PngHeader png = ReadPng(ReadWholeFile(PicturePath(file)));
        QVERIFY(png.signature);
        // value(0) yields an empty array when no chunk was read, so this comparison fails and
        // leaves the slot before last() is called on an empty list.
        QCOMPARE(png.chunkTypes.value(0), QByteArray("IHDR"));
        QCOMPARE(png.chunkTypes.last(), QByteArray("IEND"));
        QCOMPARE(png.width, width);
        QCOMPARE(png.height, height);
        QCOMPARE(png.bitDepth, 8);
        QCOMPARE(png.colourType, colourType);
        QCOMPARE(png.paletteEntries, paletteEntries);
        // Nothing of any picture may be see-through except the tile's own alpha.
        QVERIFY(!png.chunkTypes.contains("tRNS"));
    }

    void portraitIsBaselineJfif()
    {
        const JpegHeader jpeg = ReadJpeg(ReadWholeFile(PicturePath("about_portrait.jpg")));
        QVERIFY(jpeg.soi);
        QVERIFY(jpeg.jfifFirst);
        QCOMPARE(jpeg.frameMarkers, QList<int> {0xc0});
        QCOMPARE(jpeg.precision, 8);
        QCOMPARE(jpeg.width, 72);
        QCOMPARE(jpeg.height, 72);
        QCOMPARE(jpeg.components, 3);
    }

    // A grey pixel has equal channels, and a difference of 2 between neighbouring channels is
    // allowed for. A pixel of 100, 102, 104 still passes; 100, 103, 103 does not.
    void portraitIsGrey()
    {
        const QImage portrait(PicturePath("about_portrait.jpg"));
        // A picture that failed to load has no pixels, so the loops would leave worst at 0 and the
        // test would pass.
        QVERIFY(!portrait.isNull());
        int worst = 0;
        for (int y = 0; y < portrait.height(); ++y)
            for (int x = 0; x < portrait.width(); ++x) {
                const QRgb c = portrait.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(c) - qGreen(c)), std::abs(qGreen(c) - qBlue(c))});
            }
        QVERIFY2(worst <= 2, qPrintable(QString("colour cast of %1").arg(worst)));
    }

    void backgroundUsesEveryPaletteColour()
    {
        const QImage background(PicturePath("about_background.png"));
        // Must come before the loops, since pixelIndex needs an indexed image. It also stops a
        // picture that failed to load, whose format is invalid.
        QCOMPARE(background.format(), QImage::Format_Indexed8);
        QSet<int> used;
        // Counted by colour while the set above collects indices. Two entries of the same colour
        // would still give 57 indices but only 56 colours. White must exceed 37833 of the 50445
        // pixels.
        QHash<QRgb, int> counts;
        for (int y = 0; y < background.height(); ++y)
            for (int x = 0; x < background.width(); ++x) {
                used.insert(background.pixelIndex(x, y));
                ++counts[background.pixel(x, y)];
            }
        QCOMPARE(used.size(), 57);
        QCOMPARE(counts.size(), 57); // all distinct colours, not repeated entries
        // Thin lines on white: white is by far the commonest colour.
        QVERIFY(counts.value(qRgb(255, 255, 255)) > background.width() * background.height() * 3 / 4);
    }

    void tileFillsGrowClearerTowardTheLargeRectangle()
    {
        // ARGB32 keeps colour separate from alpha, so the blue test below isn't affected by how
        // clear a pixel is.
        const QImage tile = QImage(PicturePath("about_tile.png")).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(tile.size(), QSize(48, 48));
        // Samples one point in each area of the tile; the coordinates depend on the drawing's
        // layout and must move with it.
        const auto alpha = [&](int x, int y) { return qAlpha(tile.pixel(x, y)); };
        const int edge = alpha(0, 0);
        const int smallSquare = alpha(7, 7);
        const int wide = alpha(12, 38);
        const int large = alpha(36, 24);
        QVERIFY2(edge >= 200 && edge <= 255, qPrintable(QString::number(edge)));
        QVERIFY(smallSquare > 0 && smallSquare < edge);
        QVERIFY(wide > 0 && wide < edge);
        QVERIFY2(large > 0 && large < wide && large < smallSquare, qPrintable(QString::number(large)));
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                // The comparison is strict, so a black or grey pixel fails even if it is fully
                // transparent.
                const QRgb c = tile.pixel(x, y);
                QVERIFY2(qBlue(c) > qRed(c) && qBlue(c) > qGreen(c), "every pixel of the tile is blue");
            }
    }

    void windowsIconHoldsTheIcon()
    {
        const IcoImage ico = ReadSingleIcoImage(ReadWholeFile(PicturePath("windows/mainicon.ico")));
        QCOMPARE(ico.width, 48);
        QCOMPARE(ico.height, 48);
        QCOMPARE(ico.bitCount, 24);
        QVERIFY(!ico.pixels.isNull());
        // QImage equality takes the format into account, so the PNG is brought to 32-bit RGB
        // before the two are compared.
        const QImage png = QImage(PicturePath("mainicon.png")).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(ico.pixels, png);
    }

    void compiledInPictures_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        using namespace resources;
        QTest::newRow("icon") << resources::MainIcon << "mainicon.png" << QSize(48, 48);
        QTest::newRow("background") << resources::AboutBackground << "about_background.png" << QSize(285, 177);
        QTest::newRow("portrait") << resources::AboutPortrait << "about_portrait.jpg" << QSize(72, 72);
        QTest::newRow("tile") << resources::AboutTile << "about_tile.png" << QSize(48, 48);
    }

    void compiledInPictures()
    {
        QFETCH(QString, resource);
        QFETCH(QString, file);
        QFETCH(QSize, size);
        const QImage image(resource);
        QVERIFY2(!image.isNull(), qPrintable(resource));
        QCOMPARE(image.size(), size);
        // Decoding shows that the resource is usable; comparing the raw bytes also catches a build
        // that still embeds an older copy of the file.
        QFile compiled(resource);
        QVERIFY(compiled.open(QIODevice::ReadOnly));
        QCOMPARE(compiled.readAll(), ReadWholeFile(PicturePath(file)));
    }
};

// QImage works without a GUI application, so no display is needed. The moc file is included
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(PicturesFormats)
#include "formats_test.moc"
