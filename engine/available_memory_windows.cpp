// AvailableMemoryBytes and AddressSpaceRemainingBytes on Windows: free physical memory, the
// commit limit and the address space, and the room left under the limits of a job object the
// process runs in.

#include "engine/memory_budget.h"
#include "engine/proc_text.h"

#include <algorithm>

#include <windows.h>

#include <psapi.h>

namespace engine {

namespace {

// When nothing can be read, a modest figure: it still lets ordinary sequences through.
constexpr std::uint64_t FallbackBytes = 256ull << 20;

std::uint64_t Remaining(std::uint64_t limit, std::uint64_t used)
{
    return limit > used ? limit - used : 0;
}

// The room under the memory limits of the job this process belongs to (jobs may nest; the
// query reports the innermost one's limits, which Windows keeps no looser than the outer ones).
std::uint64_t JobRemainingBytes()
{
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits {};
    if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits, sizeof limits, nullptr))
        return UnlimitedBytes; // in no job
    std::uint64_t room = UnlimitedBytes;
    const DWORD flags = limits.BasicLimitInformation.LimitFlags;
    if (flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) {
        // The limit counts this process's committed private memory.
        PROCESS_MEMORY_COUNTERS counters {};
        counters.cb = sizeof counters;
        const std::uint64_t used
            = GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.PagefileUsage : 0;
        room = std::min(room, Remaining(limits.ProcessMemoryLimit, used));
    }
    if (flags & JOB_OBJECT_LIMIT_JOB_MEMORY) {
        // What the whole job has committed now; without it, its peak, which is never less.
        JOBOBJECT_LIMIT_VIOLATION_INFORMATION violation {};
        const std::uint64_t used = QueryInformationJobObject(nullptr, JobObjectLimitViolationInformation, &violation,
                                       sizeof violation, nullptr)
                                     ? violation.JobMemory
                                     : limits.PeakJobMemoryUsed;
        room = std::min(room, Remaining(limits.JobMemoryLimit, used));
    }
    return room;
}

// The least of what the system's memory status reports in the fields chosen, and the room a
// job leaves; `fallback` where the status cannot be read.
std::uint64_t RoomLeft(std::uint64_t fallback, DWORDLONG MEMORYSTATUSEX::*first, DWORDLONG MEMORYSTATUSEX::*second)
{
    std::uint64_t room = fallback;
    MEMORYSTATUSEX status {};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status))
        room = std::min<std::uint64_t>(status.*first, status.*second);
    return std::min(room, JobRemainingBytes());
}

} // namespace

std::uint64_t AvailableMemoryBytes()
{
    // Windows commits memory when it is allocated, so an allocation beyond the commit limit
    // fails cleanly; the check still keeps a Compute from paging the machine to a halt.
    return RoomLeft(FallbackBytes, &MEMORYSTATUSEX::ullAvailPhys, &MEMORYSTATUSEX::ullAvailVirtual);
}

std::uint64_t AddressSpaceRemainingBytes()
{
    // Windows commits what is allocated, touched or not: a buffer's unwritten reserve counts
    // against the commit limit, the address space and a job's limits alike.
    return RoomLeft(UnlimitedBytes, &MEMORYSTATUSEX::ullAvailPageFile, &MEMORYSTATUSEX::ullAvailVirtual);
}

} // namespace engine
