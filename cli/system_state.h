#pragma once

// What tarvolin-cli asks of the system about its descriptors, its arguments and where a file
// would go. One implementation per system (system_state_posix.cpp, system_state_windows.cpp).

#include <QStringList>

#include <filesystem>
#include <string>

namespace cli {

// Which of standard input, output and error were closed when the program started.
struct ClosedStandardStreams {
    bool input = false;
    bool output = false;
    bool error = false;
};

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, before anything else
// opens a descriptor: otherwise the next file or pipe opened would take its number, and what
// was meant for standard output would be written into it.
ClosedStandardStreams OpenClosedStandardStreams();

// The name of the kernel's file system (proc, sysfs, ...) that holds the folder of the file
// named by path, where files are the kernel's own and none can be made; empty elsewhere.
std::string KernelFileSystemOf(const std::string& path);

// The program's arguments, the program's name first, as the system gives them and without
// loss: on POSIX argv's bytes through ArgumentFromBytes (QCoreApplication::arguments() would
// change bytes that are not UTF-8); on Windows the wide command line Qt reads.
QStringList ProgramArguments(int argc, char** argv);

// The file an --output argument names (its bytes, as BytesFromArgument gives them), as the
// system names files: the same bytes on POSIX, the wide characters they decode to on Windows.
std::filesystem::path OutputPath(const std::string& argumentBytes);

} // namespace cli
