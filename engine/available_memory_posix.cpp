// AvailableMemoryBytes on POSIX systems: what this process can still get, read from Linux's /proc
// and /sys (cgroups, resource limits).

#include "engine/memory_budget.h"

#include "engine/cgroup_memory.h"
#include "engine/proc_text.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace engine {

namespace {

// When nothing can be read, a modest figure: it still lets ordinary sequences through.
constexpr std::uint64_t FallbackBytes = 256ull << 20;

#if defined(__linux__)

std::uint64_t Remaining(std::uint64_t limit, std::uint64_t used)
{
    return limit > used ? limit - used : 0;
}

std::optional<std::uint64_t> MemAvailableBytes()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        if (line.rfind("MemAvailable:", 0) != 0)
            continue;
        const auto kib = ParseLeadingNumber(line.substr(13));
        if (!kib)
            return std::nullopt;
        return *kib > UnlimitedBytes / 1024 ? UnlimitedBytes : *kib * 1024;
    }
    return std::nullopt;
}

// Room under a resource limit, given the pages that count against it (a field of statm).
std::uint64_t RlimitRemainingBytes(int resource, std::size_t statmField)
{
    rlimit limit {};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return UnlimitedBytes;
    std::ifstream statm("/proc/self/statm");
    std::vector<std::uint64_t> fields;
    std::uint64_t value = 0;
    while (statm >> value)
        fields.push_back(value);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // Without the current usage, the limit itself is all that is known to be a ceiling.
    if (fields.size() <= statmField || pageSize <= 0)
        return static_cast<std::uint64_t>(limit.rlim_cur);
    return Remaining(
        static_cast<std::uint64_t>(limit.rlim_cur), fields[statmField] * static_cast<std::uint64_t>(pageSize));
}

#endif // __linux__

} // namespace

std::uint64_t AvailableMemoryBytes()
{
#if defined(__linux__)
    std::uint64_t available = FallbackBytes;
    if (const auto memAvailable = MemAvailableBytes()) {
        available = *memAvailable;
    } else {
        // Free pages alone: less than what reclaim could give, so on the safe side.
        const long pages = sysconf(_SC_AVPHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages > 0 && pageSize > 0)
            available = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    }
    available = std::min(available, CgroupRemainingBytes());
    return std::min(available, AddressSpaceRemainingBytes());
#else
    return FallbackBytes;
#endif
}

std::uint64_t AddressSpaceRemainingBytes()
{
#if defined(__linux__)
    return std::min(RlimitRemainingBytes(RLIMIT_AS, 0), // whole address space
        RlimitRemainingBytes(RLIMIT_DATA, 5)); // data and stack
#else
    return UnlimitedBytes;
#endif
}

} // namespace engine
