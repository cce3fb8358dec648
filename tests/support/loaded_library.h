#pragma once

#include <QString>

namespace test_support {

// Whether a library whose file name starts with `name` (without "lib" or the suffix, such as
// "qjpeg") is loaded into this process: read from /proc/self/maps on Linux, asked of the
// system's module list on Windows.
bool LibraryLoaded(const QString& name);

} // namespace test_support
