/*
 * Gathers bytes in one fixed buffer and passes it to the writer or the swap, whichever was
 * constructed; a full buffer waits for more bytes or Flush.
 */
#include "report/byte_sink.h"

#include <algorithm>

namespace report {

// Capacity is at least 1: with no room, PutLong could loop forever.
ByteSink::ByteSink(Writer writer, std::size_t capacity)
    : writer_(std::move(writer)),
      capacity_(std::max<std::size_t>(capacity, 1)),
      buffer_(std::make_unique_for_overwrite<char[]>(capacity_))
{
}

ByteSink::ByteSink(BufferSwap swap, std::size_t capacity)
    : swap_(std::move(swap)),
      capacity_(std::max<std::size_t>(capacity, 1)),
      buffer_(std::make_unique_for_overwrite<char[]>(capacity_))
{
}

ByteSink::~ByteSink() = default;

void ByteSink::HandOn()
{
    // Tested before the empty check, so even an empty Flush reports a cancel.
    if (cancel_ && cancel_->load(std::memory_order_relaxed))
        throw WriteCancelled();
    if (used_ == 0)
        return;
    if (swap_)
        buffer_ = swap_(std::move(buffer_), used_);
    else
        writer_(std::string_view(buffer_.get(), used_));
    handedOn_ += used_;
    used_ = 0;
    if (progress_)
        progress_(handedOn_);
}

void ByteSink::Flush()
{
    HandOn();
}

void ByteSink::PutLong(std::string_view bytes)
{
    while (!bytes.empty()) {
        if (used_ == capacity_)
            HandOn();
        // With capacity 4 and 3 used, 6 bytes go in as 1, 4 and 1.
        const std::size_t part = std::min(bytes.size(), capacity_ - used_);
        std::char_traits<char>::copy(buffer_.get() + used_, bytes.data(), part);
        used_ += part;
        bytes.remove_prefix(part);
    }
}

} // namespace report
