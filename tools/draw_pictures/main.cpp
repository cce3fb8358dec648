// Draws the program's pictures into a resources folder:
//   draw_pictures <resources dir> [--preview <dir>]
// With --preview it also writes PNG copies, plain and enlarged four times, for looking
// at the pictures (the portrait included, which is otherwise only a JPEG).

#include "tools/draw_pictures/ico_writer.h"
#include "tools/draw_pictures/pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QTextStream>

namespace {

bool WriteImage(const QImage& image, const QString& path, const char* format, int quality = -1)
{
    QImageWriter writer(path, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (image.isNull() || !writer.write(image)) {
        QTextStream(stderr) << "draw_pictures: cannot write " << path << ": " << writer.errorString() << '\n';
        return false;
    }
    return true;
}

bool WriteBytes(const QByteArray& bytes, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        QTextStream(stderr) << "draw_pictures: cannot write " << path << '\n';
        return false;
    }
    return true;
}

bool WritePreview(const QImage& image, const QString& dir, const QString& name)
{
    const QImage big = image.scaled(image.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return WriteImage(image.convertToFormat(QImage::Format_ARGB32), dir + '/' + name + ".png", "png")
        && WriteImage(big.convertToFormat(QImage::Format_ARGB32), dir + '/' + name + "_x4.png", "png");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString previewDir;
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--preview" && i + 1 < args.size())
            previewDir = args[++i];
        else
            positional << args[i];
    }
    if (positional.size() != 1) {
        QTextStream(stderr) << "usage: draw_pictures <resources dir> [--preview <dir>]\n";
        return 2;
    }
    const QDir out(positional[0]);
    if (!out.mkpath("windows")) {
        QTextStream(stderr) << "draw_pictures: cannot create " << out.filePath("windows") << '\n';
        return 1;
    }
    // The icon theme's sizes, laid out as they are installed under share/icons.
    bool ok = true;
    for (const int size : draw_pictures::MainIconSizes) {
        const QString dir = QString("icons/hicolor/%1x%1/apps").arg(size);
        ok = ok && out.mkpath(dir)
          && WriteImage(draw_pictures::DrawMainIcon(size), out.filePath(dir + "/tarvolin.png"), "png");
    }

    const QImage icon = draw_pictures::DrawMainIcon();
    const QImage background = draw_pictures::DrawAboutBackground();
    const QImage portrait = draw_pictures::DrawAboutPortrait();
    const QImage tile = draw_pictures::DrawAboutTile();

    ok = ok && WriteImage(icon, out.filePath("mainicon.png"), "png")
      && WriteBytes(draw_pictures::IcoFromImage(icon), out.filePath("windows/mainicon.ico"))
      && WriteImage(background, out.filePath("about_background.png"), "png")
      && WriteImage(portrait, out.filePath("about_portrait.jpg"), "jpeg", 95)
      && WriteImage(tile, out.filePath("about_tile.png"), "png");

    if (ok && !previewDir.isEmpty()) {
        QDir().mkpath(previewDir);
        // The portrait as the JPEG decodes it, so compression damage shows too.
        const QImage decoded(out.filePath("about_portrait.jpg"));
        ok = WritePreview(icon, previewDir, "mainicon") && WritePreview(background, previewDir, "about_background")
          && WritePreview(decoded, previewDir, "about_portrait") && WritePreview(tile, previewDir, "about_tile") &&
             // As the About box shows it: stretched to 97 x 97.
             WritePreview(decoded.scaled(97, 97, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), previewDir,
                 "about_portrait_97");
        // The inside of the About box's panel, pictures only: background from its top-left
        // corner, portrait stretched into its box, tile blended over the background.
        QImage panel(277, 177, QImage::Format_ARGB32);
        QPainter painter(&panel);
        painter.drawImage(0, 0, background);
        painter.drawImage(QRect(6, 6, 97, 97), decoded);
        painter.drawImage(217, 41, tile);
        painter.end();
        ok = ok && WritePreview(panel, previewDir, "about_panel");
    }
    return ok ? 0 : 1;
}
