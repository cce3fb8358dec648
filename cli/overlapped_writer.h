#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace cli {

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

} // namespace cli
