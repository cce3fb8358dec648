// The line starts of one paragraph: moving the split between starts kept from the paragraph's
// start and starts kept back from its end, and replacing the starts an edit touched.

#include "layout/line_starts.h"

#include <iterator>

namespace layout {

void LineStarts::Replace(
    std::size_t first, std::size_t last, const std::vector<std::uint32_t>& starts, std::uint32_t end)
{
    MoveSplit(first);
    end_ = end;
    const auto kept = std::ptrdiff_t(first);
    if (last - first != starts.size()) {
        values_.erase(values_.begin() + kept, values_.begin() + std::ptrdiff_t(last));
        values_.insert(values_.begin() + kept, starts.size(), 0);
    }
    for (std::size_t i = 0; i < starts.size(); ++i)
        values_[first + i] = end_ - starts[i];
}

void LineStarts::MoveSplit(std::size_t at)
{
    for (; split_ < at; ++split_)
        values_[split_] = end_ - values_[split_];
    for (; split_ > at; --split_)
        values_[split_ - 1] = end_ - values_[split_ - 1];
}

} // namespace layout
