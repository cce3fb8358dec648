// The memory check in a process that runs in a Windows job object with a memory limit, as a
// service host or a sandbox leaves it.

#include "tests/engine/memory_estimate.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>

namespace {

using engine_test::EstimatedBytes;
using engine_test::Longest;
constexpr std::uint64_t MiB = 1ull << 20;

// A process cannot leave a job, so the cases tighten one job's limits in turn.
TEST(MemoryLimit, JobLimitsBoundWhatCanBeHad)
{
    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    ASSERT_NE(job, nullptr);
    ASSERT_TRUE(AssignProcessToJobObject(job, GetCurrentProcess()));
    const struct {
        const char* name;
        DWORD flag;
        std::uint64_t limit;
    } cases[] = {
        {"process memory", JOB_OBJECT_LIMIT_PROCESS_MEMORY, 1024 * MiB},
        {"job memory", JOB_OBJECT_LIMIT_JOB_MEMORY, 512 * MiB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits {};
        limits.BasicLimitInformation.LimitFlags = c.flag;
        limits.ProcessMemoryLimit = SIZE_T(c.limit);
        limits.JobMemoryLimit = SIZE_T(c.limit);
        ASSERT_TRUE(SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits));
        // Wine 8 keeps a job's memory limits to itself (it reports none back, and enforces
        // none): there is nothing this check could read.
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION reported {};
        if (!QueryInformationJobObject(job, JobObjectExtendedLimitInformation, &reported, sizeof reported, nullptr)
            || !(reported.BasicLimitInformation.LimitFlags & c.flag))
            GTEST_SKIP() << "this system does not report a job's memory limits (Wine)";
        const std::uint64_t available = engine::AvailableMemoryBytes();
        EXPECT_GT(available, 0u);
        EXPECT_LT(available, c.limit);
        EXPECT_THROW(engine::RequireMemory(EstimatedBytes(Longest, 0, 40), available), engine::OutOfMemoryError);
        // What fits still runs.
        EXPECT_NO_THROW(engine::RequireMemory(EstimatedBytes(100000, 0, 40), available));
        const auto terms = engine::GenerateTerms(1, 2, 100000);
        EXPECT_EQ(
            engine::BuildResultText(terms, 0).size(), engine::ResultTextLength(terms, engine::DisplayOption::All));
    }
    CloseHandle(job);
}

} // namespace
