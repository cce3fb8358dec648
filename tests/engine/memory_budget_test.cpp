#include "generate_terms.h"
#include "memory_budget.h"
#include "result_text.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <new>
#include <string>

namespace {

constexpr std::int32_t Longest = 2147483647;
constexpr std::uint64_t GiB = 1ull << 30;

// What the Compute asks for before generating, with the pane's bytes per character.
std::uint64_t EstimatedBytes(std::int32_t length, int option, std::uint64_t displayBytesPerChar)
{
    return TermListBytes(length)
         + MinimumResultTextLength(length, DisplayOptionFromItemIndex(option)) * (2 + displayBytesPerChar);
}

TEST(MemoryBudget, TermListBytesHasNo32BitOverflow)
{
    EXPECT_EQ(TermListBytes(4), 20u);
    EXPECT_EQ(TermListBytes(Longest), 8589934592u);
    EXPECT_EQ(TermListBytes(-1), 0u);
}

// The bound must never exceed a real text, whatever the seeds: the seeds with the fewest
// even terms, all-even seeds, zeros (one digit per term: the bound is reached) and wraps.
TEST(MemoryBudget, MinimumTextLengthIsALowerBound)
{
    const std::int32_t seeds[][2] = {{0, 0}, {1, 1}, {0, 1}, {1, 0}, {2, 4}, {-3, 1}, {2147483647, 1}, {1, 2}};
    for (const auto& seed : seeds) {
        for (std::int32_t length = 4; length <= 60; ++length) {
            const auto terms = GenerateTerms(seed[0], seed[1], length);
            for (int option = 0; option < 3; ++option) {
                EXPECT_LE(MinimumResultTextLength(length, DisplayOptionFromItemIndex(option)),
                    ResultTextLength(terms, DisplayOptionFromItemIndex(option)))
                    << seed[0] << ", " << seed[1] << " length " << length << " option " << option;
            }
        }
    }
    const auto zeros = GenerateTerms(0, 0, 9);
    EXPECT_EQ(MinimumResultTextLength(9, DisplayOptionFromItemIndex(0)),
        ResultTextLength(zeros, DisplayOptionFromItemIndex(0)));
    const auto fewestEven = GenerateTerms(1, 1, 5); // 1, 1, 2, 3, 5, 8
    EXPECT_EQ(MinimumResultTextLength(5, DisplayOptionFromItemIndex(2)),
        ResultTextLength(fewestEven, DisplayOptionFromItemIndex(2)));
}

TEST(MemoryBudget, EstimateAgainstABudget)
{
    const std::uint64_t budget = 1 * GiB;
    EXPECT_NO_THROW(RequireMemory(EstimatedBytes(1000000, 0, 40), budget));
    // Just over the budget through the text alone, and the longest sequence through the list.
    EXPECT_THROW(RequireMemory(EstimatedBytes(30000000, 0, 40), budget), OutOfMemoryError);
    EXPECT_THROW(RequireMemory(EstimatedBytes(Longest, 1, 0), budget), OutOfMemoryError);
    EXPECT_NO_THROW(RequireMemory(budget, budget));
    EXPECT_THROW(RequireMemory(budget + 1, budget), OutOfMemoryError);
}

TEST(MemoryBudget, MessageSaysMemoryRanOut)
{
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
            RequireMemory(c.needed, c.available);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const OutOfMemoryError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// Child exit codes of the test below.
enum ChildResult : int {
    ChildPassed = 0,
    LimitNotSet = 10,
    AvailableNotBelowLimit,
    LongestNotRefused,
    AllocationDidNotFail,
    WrongError,
    SmallComputeFailed,
};

int RunUnderAddressSpaceLimit(std::uint64_t limitBytes)
{
    const rlimit limit {limitBytes, limitBytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        return LimitNotSet;
    const std::uint64_t available = AvailableMemoryBytes();
    if (available == 0 || available >= limitBytes)
        return AvailableNotBelowLimit;
    try {
        RequireMemory(EstimatedBytes(Longest, 0, 40), available);
        return LongestNotRefused;
    } catch (const OutOfMemoryError&) {
    }
    // Past the check, the allocation itself must fail cleanly rather than kill the process.
    try {
        const auto terms = GenerateTerms(1, 2, Longest);
        return AllocationDidNotFail;
    } catch (const std::bad_alloc&) {
    } catch (...) {
        return WrongError;
    }
    try {
        RequireMemory(EstimatedBytes(100000, 0, 40), available);
        const auto terms = GenerateTerms(1, 2, 100000);
        RequireMemory(ResultTextLength(terms, DisplayOption::All) * 2, AvailableMemoryBytes());
        if (BuildResultText(terms, 0).size() != ResultTextLength(terms, DisplayOption::All))
            return SmallComputeFailed;
    } catch (...) {
        return SmallComputeFailed;
    }
    return ChildPassed;
}

TEST(MemoryBudget, RefusesAndFailsCleanlyUnderAnAddressSpaceLimit)
{
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0)
        _exit(RunUnderAddressSpaceLimit(1 * GiB));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), ChildPassed);
}

} // namespace
