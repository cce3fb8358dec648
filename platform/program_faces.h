#pragma once

#include <QStringList>

namespace platform {

// The font files this program loads for itself before it asks for Tahoma or MS Sans Serif:
// where the system does not offer those faces to every program, the files that hold them;
// empty where the system has them of its own.
QStringList ProgramFaceFiles();

} // namespace platform
