// AvailableMemoryBytes: what this process can still get, read from Linux's /proc and /sys.

#include "memory_budget.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();
// When nothing can be read, a modest figure: it still lets ordinary sequences through.
constexpr std::uint64_t kFallbackBytes = 256ull << 20;

std::optional<std::uint64_t> ParseNumber(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  if (at == text.size() || text[at] < '0' || text[at] > '9') return std::nullopt;
  std::uint64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    const auto digit = static_cast<std::uint64_t>(text[at] - '0');
    if (value > (kUnlimited - digit) / 10) return kUnlimited;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<std::string> FirstLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  if (!file || !std::getline(file, line)) return std::nullopt;
  return line;
}

std::uint64_t Remaining(std::uint64_t limit, std::uint64_t used) { return limit > used ? limit - used : 0; }

#if defined(__linux__)

std::optional<std::uint64_t> MemAvailableBytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    if (line.rfind("MemAvailable:", 0) != 0) continue;
    const auto kib = ParseNumber(line.substr(13));
    if (!kib) return std::nullopt;
    return *kib > kUnlimited / 1024 ? kUnlimited : *kib * 1024;
  }
  return std::nullopt;
}

// Mount points in /proc/self/mountinfo write blanks and the like as octal escapes.
std::string UnescapeMountField(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string octal = field.substr(i + 1, 3);
      if (std::all_of(octal.begin(), octal.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        out.push_back(static_cast<char>(std::stoi(octal, nullptr, 8)));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream stream(text);
  while (std::getline(stream, part, separator)) parts.push_back(part);
  return parts;
}

bool HasOption(const std::string& options, const std::string& wanted) {
  const auto parts = Split(options, ',');
  return std::find(parts.begin(), parts.end(), wanted) != parts.end();
}

struct CgroupMount {
  std::string root;        // the hierarchy's directory that is mounted
  std::string mountPoint;  // where it is mounted
};

// The mount of the unified hierarchy (v2) or of the v1 hierarchy with the memory controller.
std::optional<CgroupMount> FindCgroupMount(bool unified) {
  std::ifstream mountinfo("/proc/self/mountinfo");
  std::string line;
  while (std::getline(mountinfo, line)) {
    const std::size_t dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    std::istringstream before(line.substr(0, dash));
    std::string id, parent, device, root, mountPoint;
    if (!(before >> id >> parent >> device >> root >> mountPoint)) continue;
    std::istringstream after(line.substr(dash + 3));
    std::string type, source, superOptions;
    if (!(after >> type >> source >> superOptions)) continue;
    const bool match = unified ? type == "cgroup2" : (type == "cgroup" && HasOption(superOptions, "memory"));
    if (match) return CgroupMount{UnescapeMountField(root), UnescapeMountField(mountPoint)};
  }
  return std::nullopt;
}

// Room left in this process's memory cgroup and all its ancestors up to the mount.
std::uint64_t CgroupRemainingBytes() {
  std::ifstream membership("/proc/self/cgroup");
  std::string line;
  std::uint64_t least = kUnlimited;
  while (std::getline(membership, line)) {
    const std::size_t colon1 = line.find(':');
    const std::size_t colon2 = line.find(':', colon1 == std::string::npos ? 0 : colon1 + 1);
    if (colon1 == std::string::npos || colon2 == std::string::npos) continue;
    const std::string controllers = line.substr(colon1 + 1, colon2 - colon1 - 1);
    const std::string path = line.substr(colon2 + 1);
    const bool unified = line.substr(0, colon1) == "0" && controllers.empty();
    if (!unified && !HasOption(controllers, "memory")) continue;

    const auto mount = FindCgroupMount(unified);
    if (!mount) continue;
    std::string relative;
    if (mount->root == "/") {
      relative = path;
    } else if (path.rfind(mount->root, 0) == 0) {
      relative = path.substr(mount->root.size());
    } else {
      continue;  // our cgroup lies outside what is mounted here
    }
    std::string directory = mount->mountPoint + (relative == "/" ? "" : relative);
    const char* limitFile = unified ? "/memory.max" : "/memory.limit_in_bytes";
    const char* usageFile = unified ? "/memory.current" : "/memory.usage_in_bytes";
    while (true) {
      const auto limitText = FirstLine(directory + limitFile);
      const auto usageText = FirstLine(directory + usageFile);
      if (limitText && usageText && *limitText != "max") {
        const auto limit = ParseNumber(*limitText);
        const auto usage = ParseNumber(*usageText);
        // v1 writes "no limit" as a number near 2^63.
        if (limit && usage && *limit < (1ull << 62)) least = std::min(least, Remaining(*limit, *usage));
      }
      if (directory.size() <= mount->mountPoint.size()) break;
      const std::size_t slash = directory.rfind('/');
      if (slash == std::string::npos || slash < mount->mountPoint.size()) break;
      directory.resize(slash);
    }
  }
  return least;
}

// Room under a resource limit, given the pages that count against it (a field of statm).
std::uint64_t RlimitRemainingBytes(int resource, std::size_t statmField) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnlimited;
  std::ifstream statm("/proc/self/statm");
  std::vector<std::uint64_t> fields;
  std::uint64_t value = 0;
  while (statm >> value) fields.push_back(value);
  const long pageSize = sysconf(_SC_PAGESIZE);
  // Without the current usage, the limit itself is all that is known to be a ceiling.
  if (fields.size() <= statmField || pageSize <= 0) return static_cast<std::uint64_t>(limit.rlim_cur);
  return Remaining(static_cast<std::uint64_t>(limit.rlim_cur), fields[statmField] * static_cast<std::uint64_t>(pageSize));
}

#endif  // __linux__

}  // namespace

std::uint64_t AvailableMemoryBytes() {
#if defined(__linux__)
  std::uint64_t available = kFallbackBytes;
  if (const auto memAvailable = MemAvailableBytes()) {
    available = *memAvailable;
  } else {
    // Free pages alone: less than what reclaim could give, so on the safe side.
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) available = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
  }
  available = std::min(available, CgroupRemainingBytes());
  available = std::min(available, RlimitRemainingBytes(RLIMIT_AS, 0));    // whole address space
  available = std::min(available, RlimitRemainingBytes(RLIMIT_DATA, 5));  // data and stack
  return available;
#else
  return kFallbackBytes;
#endif
}
