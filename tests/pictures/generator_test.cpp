// The generator's colour reduction, and whether the committed pictures are still what
// the generator draws (a drawing changed without its pictures being redrawn).

#include "tools/draw_pictures/palette_quantiser.h"
#include "tools/draw_pictures/pictures.h"

#include <QSet>
#include <QTest>

namespace {

QString PicturePath(const QString& name)
{
    return QStringLiteral(PICTURES_DIR "/") + name;
}

// Share of pixels whose colours differ by more than `tolerance` in some channel. Small
// rasteriser differences between processors stay far below the bounds used here.
double ShareDiffering(const QImage& a, const QImage& b, int tolerance)
{
    // Both images must have the same size, since the loops take their bounds from the first one;
    // the caller compares sizes beforehand. A common format lets palette, RGB and RGBA pictures be
    // compared, alpha included.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            // A difference equal to the tolerance still counts as the same, and a pixel is counted
            // once however many channels differ.
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance || std::abs(qAlpha(p) - qAlpha(q)) > tolerance)
                ++differing;
        }
    // The cast avoids integer division, which would turn any partial share into 0. One pixel of a
    // 48 by 48 picture is about 0.0004.
    return double(differing) / (x.width() * x.height());
}

// Red alone identifies the column and green the row, so no two pixels share a colour. Blue runs
// from 255 down to 135 and stays in range.
QImage Gradient()
{
    // 256 distinct colours.
    QImage image(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.setPixel(x, y, qRgb(x * 17, y * 17, 255 - x * 8));
    return image;
}

} // namespace

class PicturesGenerator : public QObject {
    Q_OBJECT

private slots:
    // Covers the smallest palette, the background's 57 colours, and the full 256, where nothing
    // has to be merged.
    void quantiserGivesExactlyTheColoursAsked_data()
    {
        QTest::addColumn<int>("colours");
        QTest::newRow("57") << 57;
        QTest::newRow("1") << 1;
        QTest::newRow("all 256") << 256;
    }

    void quantiserGivesExactlyTheColoursAsked()
    {
        QFETCH(int, colours);
        const QImage source = Gradient();
        const QImage result = draw_pictures::QuantiseToPalette(source, colours);
        QCOMPARE(result.format(), QImage::Format_Indexed8);
        QCOMPARE(result.size(), source.size());
        QCOMPARE(result.colorCount(), colours);

        // Indices used and distinct table colours are counted apart: the first catches an entry
        // that no pixel uses, the second an entry that repeats another's colour.
        QSet<int> used;
        QSet<QRgb> table(result.colorTable().cbegin(), result.colorTable().cend());
        int worst = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                used.insert(result.pixelIndex(x, y));
                const QRgb a = source.pixel(x, y), b = result.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                    std::abs(qBlue(a) - qBlue(b))});
            }
        QCOMPARE(used.size(), colours);
        QCOMPARE(table.size(), colours);
        // With 256 colours nothing may move at all. The single-colour row has no bound, because
        // red spans 0 to 255 and one colour must be at least 128 away from one end.
        if (colours == 256)
            QCOMPARE(worst, 0);
        else if (colours == 57)
            QVERIFY2(worst <= 40, qPrintable(QString("a pixel moved by %1").arg(worst)));

        QCOMPARE(draw_pictures::QuantiseToPalette(source, colours), result); // the same every time
    }

    // The image has two distinct colours, 63 white pixels and one blue. Asking for three must give
    // a null image rather than a padded palette, while asking for exactly two succeeds.
    void quantiserRefusesMoreColoursThanTheImageHas()
    {
        QImage flat(8, 8, QImage::Format_RGB32);
        flat.fill(Qt::white);
        flat.setPixel(3, 3, qRgb(0, 0, 255));
        QVERIFY(draw_pictures::QuantiseToPalette(flat, 3).isNull());
        QCOMPARE(draw_pictures::QuantiseToPalette(flat, 2).colorCount(), 2);
    }

    // The pictures are drawn here, while the rows are built. A share of 0.0 lets no pixel exceed
    // the tolerance; 0.001 allows 50 of the background's 50445 pixels.
    void committedPicturesAreTheGeneratorsDrawings_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QImage>("drawn");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<double>("share");
        QTest::newRow("icon") << "mainicon.png" << draw_pictures::DrawMainIcon() << 2 << 0.0;
        QTest::newRow("tile") << "about_tile.png" << draw_pictures::DrawAboutTile() << 2 << 0.0;
        QTest::newRow("background") << "about_background.png" << draw_pictures::DrawAboutBackground() << 24 << 0.001;
        // JPEG compression moves a few pixels of the fine hatching a long way.
        QTest::newRow("portrait") << "about_portrait.jpg" << draw_pictures::DrawAboutPortrait() << 24 << 0.001;
        for (const int size : draw_pictures::MainIconSizes) {
            // Both %1 markers are replaced by the one argument, so a size of 48 gives the folder
            // 48x48.
            const QString file = QString("icons/hicolor/%1x%1/apps/tarvolin.png").arg(size);
            QTest::newRow(qPrintable(file)) << file << draw_pictures::DrawMainIcon(size) << 2 << 0.0;
        }
    }

    void committedPicturesAreTheGeneratorsDrawings()
    {
        QFETCH(QString, file);
        QFETCH(QImage, drawn);
        QFETCH(int, tolerance);
        QFETCH(double, share);
        const QImage committed(PicturePath(file));
        // This and the size check must precede ShareDiffering, which indexes both images with the
        // same coordinates and divides by the pixel count.
        QVERIFY(!committed.isNull());
        QCOMPARE(committed.size(), drawn.size());
        const double differing = ShareDiffering(committed, drawn, tolerance);
        QVERIFY2(differing <= share, qPrintable(QString("%1: %2% of pixels differ; run draw_pictures on resources/")
                                                    .arg(file)
                                                    .arg(differing * 100, 0, 'f', 2)));
    }
};

QTEST_GUILESS_MAIN(PicturesGenerator)
#include "generator_test.moc"
