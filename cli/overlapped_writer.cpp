/*
 * Two buffers circulate between the caller and one writing thread. Swap parks the full one in
 * pending_ and takes spare_; Run writes it and returns it as spare_. One mutex guards the
 * pointers, the stop flag and the failure, with changed_ signalling their changes. Finish belongs
 * after the last Swap, since the destructor drops a late failure.
 */
#include "cli/overlapped_writer.h"

#include <system_error>

namespace cli {

OverlappedWriter::OverlappedWriter(std::function<void(std::string_view bytes)> write, std::size_t capacity)
    : write_(std::move(write)), spare_(std::make_unique_for_overwrite<char[]>(capacity))
{
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
    }
}

OverlappedWriter::~OverlappedWriter()
{
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void OverlappedWriter::ThrowFailure()
{
    if (failure_)
        std::rethrow_exception(failure_);
}

std::unique_ptr<char[]> OverlappedWriter::Swap(std::unique_ptr<char[]> full, std::size_t used)
{
    if (!thread_.joinable()) {
        write_(std::string_view(full.get(), used));
        return full;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return spare_ != nullptr || failure_; });
    ThrowFailure();
    pending_ = std::move(full);
    pendingSize_ = used;
    changed_.notify_all();
    return std::move(spare_);
}

void OverlappedWriter::Finish()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return pending_ == nullptr; });
    ThrowFailure();
}

void OverlappedWriter::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return pending_ != nullptr || stop_; });
        // pending_ decides, not stop_, so a buffer handed over just before destruction is still
        // written.
        if (pending_ == nullptr)
            return;
        const std::string_view bytes(pending_.get(), pendingSize_);
        const bool failed = failure_ != nullptr; // after a failure, nothing more is written
        // The write runs unlocked, and bytes stays valid: spare_ is null until the write ends, so
        // Swap cannot replace pending_ meanwhile.
        lock.unlock();
        std::exception_ptr failure;
        if (!failed)
            try {
                write_(bytes);
            } catch (...) {
                failure = std::current_exception();
            }
        lock.lock();
        if (failure)
            failure_ = failure;
        // Done after a failure too; otherwise Finish would wait forever for pending_ to become
        // null.
        spare_ = std::move(pending_);
        changed_.notify_all();
    }
}

} // namespace cli
