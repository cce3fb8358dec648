#pragma once

#include <cstdint>
#include <string_view>

// Writes all of bytes to a file descriptor with write(2), retrying after interruptions. A
// reader that went away (EPIPE) ends the program quietly by SIGPIPE, as seq does; any other
// failure throws std::runtime_error with the cause.
void WriteToDescriptor(int fd, std::string_view bytes);

// Lets a pipe on fd hold more (1 MiB), so that big writes go through in fewer rounds with
// the reader. Does nothing for anything else.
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
