#pragma once

#include <QByteArray>
#include <QImage>

namespace draw_pictures {

// Every picture of the program, drawn from code so that it can be redrawn and
// reviewed like any other source. None of them depends on installed fonts.

// size x size, opaque RGB: the application icon. The program carries it at 48; the
// desktop's icon theme takes it at the sizes of MainIconSizes.
QImage DrawMainIcon(int size = 48);
inline constexpr int MainIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// 48 x 48, RGBA: the icon's drawing with see-through fills, laid over the About
// box's background.
QImage DrawAboutTile();

// 285 x 177, 8-bit palette of exactly backgroundPaletteSize colours, opaque.
inline constexpr int backgroundPaletteSize = 57;
QImage DrawAboutBackground();

// 72 x 72, grey tones held in an RGB image (so the JPEG keeps three components).
QImage DrawAboutPortrait();

} // namespace draw_pictures
