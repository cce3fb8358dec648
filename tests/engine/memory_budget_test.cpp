/*
 * Checks the arithmetic that decides, before a sequence is generated, whether it will fit in
 * memory. The size of the term list and a lower bound for the result text are tested first, then
 * the comparison of a whole estimate with a budget, then the wording of the error. Only the short
 * sequences used to test the bound are really generated; the huge ones exist as numbers alone.
 */
#include "tests/engine/memory_estimate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>

namespace {

using engine_test::EstimatedBytes;
using engine_test::Longest;
constexpr std::uint64_t GiB = 1ull << 30;

TEST(MemoryBudget, TermListBytesHasNo32BitOverflow)
{
    // A length of 4 means five terms of 4 bytes, 20 in all. The longest sequence has 2^31 terms
    // and so needs 2^33 bytes; both figures are past a signed 32-bit integer. A length of -1 means
    // no terms.
    EXPECT_EQ(engine::TermListBytes(4), 20u);
    EXPECT_EQ(engine::TermListBytes(Longest), 8589934592u);
    EXPECT_EQ(engine::TermListBytes(-1), 0u);
}

// The bound must never exceed a real text, whatever the seeds: the seeds with the fewest
// even terms, all-even seeds, zeros (one digit per term: the bound is reached) and wraps.
TEST(MemoryBudget, MinimumTextLengthIsALowerBound)
{
    const std::int32_t seeds[][2] = {{0, 0}, {1, 1}, {0, 1}, {1, 0}, {2, 4}, {-3, 1}, {2147483647, 1}, {1, 2}};
    for (const auto& seed : seeds) {
        for (std::int32_t length = 4; length <= 60; ++length) {
            // The terms do not depend on the display option, so one list serves all three.
            const auto terms = engine::GenerateTerms(seed[0], seed[1], length);
            for (int option = 0; option < 3; ++option) {
                EXPECT_LE(engine::MinimumResultTextLength(length, engine::DisplayOptionFromItemIndex(option)),
                    engine::ResultTextLength(terms, engine::DisplayOptionFromItemIndex(option)))
                    << seed[0] << ", " << seed[1] << " length " << length << " option " << option;
            }
        }
    }
    const auto zeros = engine::GenerateTerms(0, 0, 9);
    // Ten terms of one digit each: here the bound has to equal the real length, so a bound that is
    // merely low enough does not pass.
    EXPECT_EQ(engine::MinimumResultTextLength(9, engine::DisplayOptionFromItemIndex(0)),
        engine::ResultTextLength(zeros, engine::DisplayOptionFromItemIndex(0)));
    const auto fewestEven = engine::GenerateTerms(1, 1, 5); // 1, 1, 2, 3, 5, 8
    // Only 2 and 8 are shown, both one digit long, so the bound for even terms is met exactly as
    // well.
    EXPECT_EQ(engine::MinimumResultTextLength(5, engine::DisplayOptionFromItemIndex(2)),
        engine::ResultTextLength(fewestEven, engine::DisplayOptionFromItemIndex(2)));
}

TEST(MemoryBudget, EstimateAgainstABudget)
{
    const std::uint64_t budget = 1 * GiB;
    EXPECT_NO_THROW(engine::RequireMemory(EstimatedBytes(1000000, 0, 40), budget));
    // Just over the budget through the text alone, and the longest sequence through the list.
    EXPECT_THROW(engine::RequireMemory(EstimatedBytes(30000000, 0, 40), budget), engine::OutOfMemoryError);
    EXPECT_THROW(engine::RequireMemory(EstimatedBytes(Longest, 1, 0), budget), engine::OutOfMemoryError);
    // The limit itself is allowed: a need equal to the budget passes and one byte more throws.
    EXPECT_NO_THROW(engine::RequireMemory(budget, budget));
    EXPECT_THROW(engine::RequireMemory(budget + 1, budget), engine::OutOfMemoryError);
}

TEST(MemoryBudget, MessageSaysMemoryRanOut)
{
    // The figures are rounded, not cut off: 22870523494 bytes are about 21.2998 GiB and print as
    // 21.3. The unit is chosen before rounding, so 2047 bytes become 2.0 KiB, and amounts below 1
    // KiB are given in whole bytes.
    const struct {
        std::uint64_t needed, available;
        const char* message;
    } cases[] = {
        {29527900160u, 22870523494u, "Out of memory: the sequence needs about 27.5 GiB but only 21.3 GiB can be had"},
        {8589934592u + 20u, 512ull << 20,
            "Out of memory: the sequence needs about 8.0 GiB but only 512.0 MiB can be had"},
        {2047, 100, "Out of memory: the sequence needs about 2.0 KiB but only 100 bytes can be had"},
    };
    for (const auto& c : cases) {
        try {
            engine::RequireMemory(c.needed, c.available);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const engine::OutOfMemoryError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

} // namespace
