// The memory check in a process whose address space is limited (RLIMIT_AS), as a container
// or a ulimit leaves it.

#include "tests/engine/memory_estimate.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <new>

namespace {

using engine_test::EstimatedBytes;
using engine_test::Longest;
constexpr std::uint64_t GiB = 1ull << 30;

// Child exit codes of the test below.
enum ChildResult : int {
    ChildPassed = 0,
    // The codes after this one count up from 10, so a child that exits with 13 had its oversized
    // allocation succeed.
    LimitNotSet = 10,
    AvailableNotBelowLimit,
    LongestNotRefused,
    AllocationDidNotFail,
    WrongError,
    SmallComputeFailed,
};

// Runs in the forked child and returns the code of the first step that fails, since the exit
// status is what the parent reads.
int RunUnderAddressSpaceLimit(std::uint64_t limitBytes)
{
    const rlimit limit {limitBytes, limitBytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        return LimitNotSet;
    const std::uint64_t available = engine::AvailableMemoryBytes();
    // What the process has already mapped counts against RLIMIT_AS, so less than the full limit
    // must be left.
    if (available == 0 || available >= limitBytes)
        return AvailableNotBelowLimit;
    try {
        engine::RequireMemory(EstimatedBytes(Longest, 0, 40), available);
        return LongestNotRefused;
    } catch (const engine::OutOfMemoryError&) {
    }
    // Past the check, the allocation itself must fail cleanly rather than kill the process.
    try {
        // 2147483648 terms of four bytes need 8 GiB, eight times the limit. The expected bad_alloc
        // falls through to the small Compute below.
        const auto terms = engine::GenerateTerms(1, 2, Longest);
        return AllocationDidNotFail;
    } catch (const std::bad_alloc&) {
    } catch (...) {
        return WrongError;
    }
    try {
        engine::RequireMemory(EstimatedBytes(100000, 0, 40), available);
        const auto terms = engine::GenerateTerms(1, 2, 100000);
        // Available memory is asked for again because the terms now occupy part of it; a UTF-16
        // unit takes two bytes.
        engine::RequireMemory(
            engine::ResultTextLength(terms, engine::DisplayOption::All) * 2, engine::AvailableMemoryBytes());
        if (engine::BuildResultText(terms, 0).size() != engine::ResultTextLength(terms, engine::DisplayOption::All))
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
    // _exit skips the exit handlers and stream buffers copied from the parent.
    if (child == 0)
        _exit(RunUnderAddressSpaceLimit(1 * GiB));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), ChildPassed);
}

} // namespace
