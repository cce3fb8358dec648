// The line starts of one paragraph: starts read back as written through full layouts and
// edits, also after the split between starts kept from the front and from the end has moved.

#include "layout/line_starts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using layout::LineStarts;

std::vector<std::uint32_t> ReadBack(const layout::LineStarts& starts)
{
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < starts.size(); ++i)
        out.push_back(starts[i]);
    return out;
}

struct Edit {
    std::size_t first;
    std::size_t last;
    std::vector<std::uint32_t> starts;
    std::uint32_t end;
};

// A paragraph laid out fully, then edited one replacement after another: each replacement
// gives starts for lines [first, last) of the paragraph with its new end, and the lines after
// them keep their distance from the end.
TEST(LineStarts, ReadBackAfterEdits)
{
    struct Case {
        const char* name;
        std::vector<std::uint32_t> laidOut;
        std::uint32_t length;
        std::vector<Edit> edits;
        std::vector<std::uint32_t> expected;
    };
    const std::vector<Case> cases = {
        {"a full layout alone", {0, 10, 20, 30}, 35, {}, {0, 10, 20, 30}},
        {"a keystroke in the second line moves the lines after it", {0, 10, 20, 30}, 35, {{1, 2, {10}, 36}},
            {0, 10, 21, 31}},
        {"a deletion joining two lines", {0, 10, 20, 30}, 35, {{1, 3, {10}, 30}}, {0, 10, 25}},
        {"an insertion adding lines", {0, 10, 20, 30}, 35, {{1, 2, {10, 15, 22}, 47}}, {0, 10, 15, 22, 32, 42}},
        {"typing at the end", {0, 10, 20}, 25, {{2, 3, {20}, 26}, {2, 3, {20}, 27}}, {0, 10, 20}},
        {"edits one after another in one place", {0, 10, 20, 30, 40}, 45,
            {{2, 3, {20}, 46}, {2, 3, {20}, 47}, {2, 3, {20}, 48}}, {0, 10, 20, 33, 43}},
        // The split moves back to an earlier edit, then forward past a later one.
        {"edits far apart, back and forth", {0, 10, 20, 30, 40, 50}, 55,
            {{4, 5, {40}, 56}, {1, 2, {10}, 57}, {3, 4, {32}, 59}}, {0, 10, 21, 32, 43, 54}},
        {"the first line replaced", {0, 10, 20}, 25, {{0, 2, {0, 4, 9, 14}, 29}}, {0, 4, 9, 14, 24}},
        {"every line replaced", {0, 10, 20}, 25, {{0, 3, {0, 5}, 8}}, {0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layout::LineStarts starts;
        starts.SetEnd(c.length);
        for (const std::uint32_t start : c.laidOut)
            starts.push_back(start);
        EXPECT_EQ(ReadBack(starts), c.laidOut);
        for (const Edit& edit : c.edits)
            starts.Replace(edit.first, edit.last, edit.starts, edit.end);
        EXPECT_EQ(ReadBack(starts), c.expected);
        // The line after each offset, as queries find it.
        for (std::uint32_t offset = 0; offset <= c.expected.back() + 2; ++offset) {
            std::size_t after = 0;
            while (after < c.expected.size() && c.expected[after] <= offset)
                ++after;
            ASSERT_EQ(starts.UpperBound(offset), after) << "offset " << offset;
        }
    }
}

// A paragraph laid out again after clear() holds only the new starts.
TEST(LineStarts, ClearedAndLaidOutAgain)
{
    layout::LineStarts starts;
    starts.SetEnd(30);
    for (const std::uint32_t start : {0U, 10U, 20U})
        starts.push_back(start);
    starts.Replace(1, 2, {10}, 31);
    starts.clear();
    starts.SetEnd(12);
    for (const std::uint32_t start : {0U, 6U})
        starts.push_back(start);
    EXPECT_EQ(ReadBack(starts), (std::vector<std::uint32_t> {0, 6}));
}

} // namespace
