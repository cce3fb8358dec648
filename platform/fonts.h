#pragma once

#include <QFont>

namespace platform {

// The program's fonts, in one place.

// Makes the program's faces (Tahoma, MS Sans Serif) known to this program where the system
// keeps them out of every program's reach. Needs the application object; later calls do
// nothing. The font functions below call it, so does the application object.
void LoadProgramFaces();

// The main window's font, which every control of it takes but the result pane: Tahoma, 11
// pixels.
QFont MainWindowFont();

// The About box's font: MS Sans Serif, 11 pixels, or a stand-in where that face cannot draw.
QFont AboutBoxFont();

// The result pane's own font, which does not follow the window's: Tahoma, 8 points.
QFont ResultPaneFont();

} // namespace platform
