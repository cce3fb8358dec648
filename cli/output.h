#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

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

// Writes full buffers on a thread of its own while the next one is filled (ByteSink's
// BufferSwap): generating and writing go on side by side, on two cores, with two buffers
// of memory. A failure of write comes out of the next Swap or of Finish. Where no thread can
// be started (a limit on threads or address space), Swap writes the buffer itself.
class OverlappedWriter {
public:
    OverlappedWriter(std::function<void(std::string_view bytes)> write, std::size_t capacity);
    // Waits for the buffer being written, if any, without throwing.
    ~OverlappedWriter();
    OverlappedWriter(const OverlappedWriter&) = delete;
    OverlappedWriter& operator=(const OverlappedWriter&) = delete;

    std::unique_ptr<char[]> Swap(std::unique_ptr<char[]> full, std::size_t used);
    // Returns once everything handed over is written, or throws what writing threw.
    void Finish();

private:
    void Run();
    void ThrowFailure();

    std::function<void(std::string_view)> write_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<char[]> spare_; // free to fill
    std::unique_ptr<char[]> pending_; // handed over, being written
    std::size_t pendingSize_ = 0;
    bool stop_ = false;
    std::exception_ptr failure_;
    std::thread thread_; // last: starts once the rest is ready; not joinable when none could
};
