#pragma once

#include <cstdint>
#include <string>

namespace engine {

// Where the process's cgroup membership and the mounts are read from; `root` is put in
// front of every mount point, so that a test can lay out a cgroup tree of its own.
struct CgroupSources {
    std::string membership = "/proc/self/cgroup";
    std::string mountinfo = "/proc/self/mountinfo";
    std::string root;
};

// Memory this process's cgroup can still charge: the least of limit minus usage over its
// memory cgroup and every ancestor up to the mount, for the unified hierarchy (memory.max,
// memory.current) and for a v1 memory hierarchy (memory.limit_in_bytes,
// memory.usage_in_bytes). UnlimitedBytes when no limit applies or nothing can be read.
std::uint64_t CgroupRemainingBytes(const CgroupSources& sources = {});

} // namespace engine
