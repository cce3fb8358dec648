#pragma once

#include <cstdint>
#include <string_view>

namespace cli {

// Writes all of bytes to a file descriptor, as they are (no text-mode translation), retrying
// after interruptions. A reader that went away ends the program quietly: by SIGPIPE on POSIX,
// as seq does, and with status 141 on Windows. Any other failure throws std::runtime_error
// with the cause. One implementation per system (output_posix.cpp, output_windows.cpp).
void WriteToDescriptor(int fd, std::string_view bytes);

// Lets a pipe on fd hold more (1 MiB) where the system allows it (Linux), so that big writes
// go through in fewer rounds with the reader. Does nothing for anything else.
void WidenPipe(int fd);

// A progress line on standard error, rewritten in place at most five times a second: terms
// done of the total, the bytes written and the rate.
class ProgressLine {
public:
    explicit ProgressLine(std::uint64_t totalTerms);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Update(std::uint64_t termsDone, std::uint64_t bytes);
    // Writes the last state and ends the line.
    void Finish(std::uint64_t termsDone, std::uint64_t bytes);

private:
    void Print(std::uint64_t termsDone, std::uint64_t bytes);

    std::uint64_t total_;
    std::int64_t startNs_;
    std::int64_t lastNs_; // the first line comes after the same wait: none for short work
    bool shown_ = false;
};

} // namespace cli
