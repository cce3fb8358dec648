#include "fonts.h"

#include "report/report_block.h"

#include <QFontMetrics>
#include <QString>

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
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    return font;
}

// MS Sans Serif, 11 pixels. The face can be installed yet unusable: Qt 6.4 loads Wine's
// bitmap files of it without a single glyph, borrowing every character from some other
// face on a box face's made-up metrics. Its successor Tahoma stands in then, and any
// sans-serif face where neither is there.
QFont AboutBoxFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    font.setStyleHint(QFont::SansSerif);
    if (!DrawsWithItsOwnGlyphs(font, QStringLiteral("AZaz09")))
        font.setFamily(QStringLiteral("Tahoma"));
    return font;
}

QFont ResultPaneFont()
{
    // The report block's RTF names the same face, so it is written in one place.
    QFont font(QString::fromLatin1(ResultPaneFontFamily));
    font.setPointSize(ResultPaneFontPoints);
    // Laying out a long result line is the slowest part of a large Compute; the report's
    // Latin text needs no shaping, and skipping it halves that time.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}
