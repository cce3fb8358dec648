#pragma once

// The benchmarks' view of this process's memory, from /proc/self.

#include <fstream>
#include <limits>
#include <string>

// A field of /proc/self/status in MB: VmRSS now, VmHWM the peak since the last reset.
inline double StatusMegabytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string name;
    double kilobytes = 0;
    while (status >> name) {
        if (name == field + ":") {
            status >> kilobytes;
            return kilobytes / 1024.0;
        }
        status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

// Makes the peak start again from what the process holds now, so that each case's peak is
// its own when several run in one process.
inline void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
