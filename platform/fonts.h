#pragma once

#include <QFont>

// The program's fonts, in one place.

// The main window's font, which every control of it takes but the result pane: Tahoma, 11
// pixels.
QFont MainWindowFont();

// The About box's font: MS Sans Serif, 11 pixels, or a stand-in where that face cannot draw.
QFont AboutBoxFont();

// The result pane's own font, which does not follow the window's: Tahoma, 8 points.
QFont ResultPaneFont();
