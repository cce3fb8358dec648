#include "platform/fonts.h"

#include "report/report_block.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QString>

namespace platform {

namespace {

// Debian's fonts-wine keeps Tahoma and MS Sans Serif in a folder of its own, outside
// fontconfig's search path: they are loaded for this program alone, so that no other program
// of the machine sees them. Where the folder does not exist (a system that has the faces
// itself) nothing is loaded.
constexpr const char* ProgramFaceFolder = "/usr/share/wine/fonts/";
constexpr const char* ProgramFaceFiles[] = {"tahoma.ttf", "tahomabd.ttf", "ms_sans_serif.ttf"};

} // namespace

void LoadProgramFaces()
{
    static const bool loaded = [] {
        for (const char* file : ProgramFaceFiles)
            QFontDatabase::addApplicationFont(QString::fromLatin1(ProgramFaceFolder) + QLatin1String(file));
        return true;
    }();
    (void)loaded;
}

namespace {

// Whether a face draws the characters of text with glyphs of its own, not borrowed ones.
bool DrawsWithItsOwnGlyphs(QFont font, const QString& text)
{
    font.setStyleStrategy(QFont::NoFontMerging);
    const QFontMetrics metrics(font);
    for (const QChar c : text)
        if (!metrics.inFont(c))
            return false;
    return true;
}

} // namespace

QFont MainWindowFont()
{
    LoadProgramFaces();
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    // The window's layout leaves room for Tahoma's own widths. Hinting at 11 pixels can widen
    // them: Wine's Tahoma measures a tenth wider hinted across (its first label 129 pixels
    // where the layout has 116), and its labels were cut at their group's edge. Hinted up and
    // down only, text keeps the face's widths everywhere; on Windows Qt then draws it through
    // DirectWrite rather than GDI, and on Linux this is fontconfig's usual slight hinting.
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

// MS Sans Serif, 11 pixels. The face can be installed yet unusable: Qt 6.4 loads Wine's
// bitmap files of it without a single glyph, borrowing every character from some other
// face on a box face's made-up metrics. It can also be missing from Qt's list altogether
// (under Wine, whose bitmap faces Qt does not list), and Qt then draws with whatever face
// comes first, a serif one as likely as not. Its successor Tahoma stands in for both, and any
// sans-serif face where neither is there.
QFont AboutBoxFont()
{
    LoadProgramFaces();
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    font.setStyleHint(QFont::SansSerif);
    if (QFontInfo(font).family() != font.family() || !DrawsWithItsOwnGlyphs(font, QStringLiteral("AZaz09")))
        font.setFamily(QStringLiteral("Tahoma"));
    return font;
}

QFont ResultPaneFont()
{
    LoadProgramFaces();
    // The report block's RTF names the same face, so it is written in one place.
    QFont font(QString::fromLatin1(report::ResultPaneFontFamily));
    font.setPointSize(report::ResultPaneFontPoints);
    // Laying out a long result line is the slowest part of a large Compute; the report's
    // Latin text needs no shaping, and skipping it halves that time.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

} // namespace platform
