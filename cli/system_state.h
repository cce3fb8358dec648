#pragma once

// What tarvolin-cli asks of the system about its descriptors and about where a file would go.

#include <string>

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
