#pragma once

#include <QByteArray>
#include <QImage>

// Every picture of the program, drawn from code so that it can be redrawn and
// reviewed like any other source. None of them depends on installed fonts.

// 48 x 48, opaque RGB: the application icon.
QImage DrawMainIcon();

// 48 x 48, RGBA: the icon's drawing with see-through fills, laid over the About
// box's background.
QImage DrawAboutTile();

// 285 x 177, 8-bit palette of exactly backgroundPaletteSize colours, opaque.
inline constexpr int backgroundPaletteSize = 57;
QImage DrawAboutBackground();

// 72 x 72, grey tones held in an RGB image (so the JPEG keeps three components).
QImage DrawAboutPortrait();
