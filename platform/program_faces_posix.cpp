#include "platform/program_faces.h"

namespace platform {

// Debian's fonts-wine keeps Tahoma and MS Sans Serif in a folder of its own, outside
// fontconfig's search path: they are loaded for this program alone, so that no other program
// of the machine sees them. Where the folder does not exist nothing is loaded.
QStringList ProgramFaceFiles()
{
    const QString folder = QStringLiteral("/usr/share/wine/fonts/");
    return {folder + QStringLiteral("tahoma.ttf"), folder + QStringLiteral("tahomabd.ttf"),
        folder + QStringLiteral("ms_sans_serif.ttf")};
}

} // namespace platform
