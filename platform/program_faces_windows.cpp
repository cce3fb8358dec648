#include "platform/program_faces.h"

namespace platform {

// Windows has Tahoma and MS Sans Serif of its own.
QStringList ProgramFaceFiles()
{
    return {};
}

} // namespace platform
