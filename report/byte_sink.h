#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace report {

// Thrown by ByteSink when its cancel flag is set: the writing stopped on request.
class WriteCancelled : public std::runtime_error {
public:
    WriteCancelled() : std::runtime_error("writing cancelled") {}
};

// A bounded buffer in front of a writer: bytes are gathered and handed on a buffer at a
// time, so that output of any size costs one buffer of memory. The writer throws to stop
// the writing (a full disk, a closed pipe); that exception comes out of the Put or Flush
// that handed the bytes on. Progress is reported and the cancel flag checked at every
// hand-over, so a caller on another thread learns and stops within one buffer.
class ByteSink {
public:
    using Writer = std::function<void(std::string_view bytes)>;
    // Takes the full buffer (its first `used` bytes) and gives back an empty one of the same
    // capacity, so that the full one can be written while the next is filled; whoever does
    // that also waits for the last one after Flush.
    using BufferSwap = std::function<std::unique_ptr<char[]>(std::unique_ptr<char[]> full, std::size_t used)>;
    static constexpr std::size_t DefaultCapacity = std::size_t(1) << 20;

    explicit ByteSink(Writer writer, std::size_t capacity = DefaultCapacity);
    ByteSink(BufferSwap swap, std::size_t capacity);
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;
    // Hands nothing on: a writer that failed must not be called again from a destructor, so
    // whoever finishes the writing calls Flush.
    ~ByteSink();

    void Put(char byte)
    {
        if (used_ == capacity_)
            HandOn();
        buffer_[used_++] = byte;
    }
    void Put(std::string_view bytes)
    {
        if (bytes.size() <= capacity_ - used_) {
            std::char_traits<char>::copy(buffer_.get() + used_, bytes.data(), bytes.size());
            used_ += bytes.size();
        } else {
            PutLong(bytes);
        }
    }

    // Hands everything buffered on to the writer.
    void Flush();

    // Bytes taken so far, handed on or still buffered.
    std::uint64_t BytesTaken() const { return handedOn_ + used_; }

    // Checked before every hand-over; when it is set, WriteCancelled is thrown.
    void SetCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }
    // Called after every hand-over with the bytes handed on so far.
    void SetProgress(std::function<void(std::uint64_t bytesHandedOn)> progress) { progress_ = std::move(progress); }

private:
    void HandOn();
    void PutLong(std::string_view bytes);

    Writer writer_;
    BufferSwap swap_;
    std::size_t capacity_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    std::uint64_t handedOn_ = 0;
    const std::atomic<bool>* cancel_ = nullptr;
    std::function<void(std::uint64_t)> progress_;
};

} // namespace report
