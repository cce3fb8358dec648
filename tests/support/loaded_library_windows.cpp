#include "tests/support/loaded_library.h"

#include <windows.h>

namespace test_support {

bool LibraryLoaded(const QString& name)
{
    // Qt's plugins carry no "lib" prefix and a "d" suffix only in debug builds, which this
    // project does not make.
    const std::wstring file = (name + QStringLiteral(".dll")).toStdWString();
    return GetModuleHandleW(file.c_str()) != nullptr;
}

} // namespace test_support
