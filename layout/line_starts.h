#pragma once

// The line starts of one paragraph, kept so that an edit rewrites only the starts around it.
// Internal to the layout library (layout/): not meant for use outside it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace layout {

// Line starts of one paragraph, as offsets from its first character. The starts from the
// split on are stored as distances back from the paragraph's end, so that an edit leaves the
// lines after it as they are stored: typing in the middle of a 10^7-character line rewrites
// the lines around the caret, not the 10^5 starts after it. Moving the split costs the lines
// it passes, so edits made one after another in one place cost nothing more. Four bytes a line.
class LineStarts {
public:
    std::size_t size() const { return values_.size(); }
    std::uint32_t operator[](std::size_t i) const { return i < split_ ? values_[i] : end_ - values_[i]; }
    // Index of the first line starting after offset.
    std::size_t UpperBound(std::uint32_t offset) const
    {
        std::size_t low = 0;
        std::size_t high = values_.size();
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if ((*this)[middle] <= offset)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }
    // A full layout appends the starts in order, then gives the paragraph's length.
    void push_back(std::uint32_t start)
    {
        if (split_ != values_.size())
            MoveSplit(values_.size());
        values_.push_back(start);
        split_ = values_.size();
    }
    void clear()
    {
        values_.clear();
        split_ = 0;
    }
    void SetEnd(std::uint32_t end) { end_ = end; }
    // After an edit that made the paragraph end long: lines [first, last) become starts
    // (offsets in the edited paragraph); the lines after them move with the paragraph's end.
    void Replace(std::size_t first, std::size_t last, const std::vector<std::uint32_t>& starts, std::uint32_t end);

private:
    void MoveSplit(std::size_t at);

    std::vector<std::uint32_t> values_;
    std::size_t split_ = 0;
    std::uint32_t end_ = 0;
};

} // namespace layout
