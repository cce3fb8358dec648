/*
 * Finds how much more memory the process's cgroups let it use. Each membership line that concerns
 * memory is matched to a mount in mountinfo, which turns the cgroup's path into a directory. From
 * there the walk climbs to the mount point, because a limit on an ancestor binds its descendants
 * too. The smallest room found is the result, and whatever is absent or unreadable sets no bound,
 * so UnlimitedBytes comes back when no limit is found.
 */
#include "engine/cgroup_memory.h"

#include "engine/proc_text.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace engine {

namespace {

// Mount fields write blanks and the like as three-digit octal escapes.
std::string UnescapeMountField(const std::string& field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Three characters must follow the backslash: in "a\040b" it is at 1 and 1 + 3 < 5, so
        // "040" becomes a blank. Anything else is copied as it stands.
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

bool HasListItem(const std::string& list, const std::string& wanted)
{
    std::istringstream stream(list);
    std::string item;
    while (std::getline(stream, item, ','))
        if (item == wanted)
            return true;
    return false;
}

struct CgroupMount {
    std::string root; // the hierarchy's directory that is mounted
    std::string mountPoint; // where it is mounted
};

// The mount of the unified hierarchy, or of the v1 hierarchy with the memory controller.
std::optional<CgroupMount> FindMount(const std::string& mountinfo, bool unified)
{
    std::ifstream file(mountinfo);
    std::string line;
    while (std::getline(file, line)) {
        // The number of optional fields before " - " varies, so the type and options are found by
        // counting from this separator, not from the line's start.
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos)
            continue;
        std::istringstream before(line.substr(0, dash));
        std::string id, parent, device, root, mountPoint;
        if (!(before >> id >> parent >> device >> root >> mountPoint))
            continue;
        std::istringstream after(line.substr(dash + 3));
        std::string type, source, superOptions;
        if (!(after >> type >> source >> superOptions))
            continue;
        const bool match = unified ? type == "cgroup2" : (type == "cgroup" && HasListItem(superOptions, "memory"));
        if (match)
            return CgroupMount {UnescapeMountField(root), UnescapeMountField(mountPoint)};
    }
    return std::nullopt;
}

std::uint64_t Remaining(std::uint64_t limit, std::uint64_t used)
{
    // Usage can exceed a limit, for instance one lowered later; the unsigned subtraction would
    // then wrap to a huge room.
    return limit > used ? limit - used : 0;
}

// Least room over `directory` and its ancestors down to `top`.
std::uint64_t LeastRoomUpTo(std::string directory, const std::string& top, bool unified)
{
    const char* limitFile = unified ? "/memory.max" : "/memory.limit_in_bytes";
    const char* usageFile = unified ? "/memory.current" : "/memory.usage_in_bytes";
    std::uint64_t least = UnlimitedBytes;
    while (true) {
        const auto limitText = ReadFirstLine(directory + limitFile);
        const auto usageText = ReadFirstLine(directory + usageFile);
        // A level without these files, or with "max", sets no bound, but the walk goes on to its
        // ancestors.
        if (limitText && usageText && *limitText != "max") {
            const auto limit = ParseLeadingNumber(*limitText);
            const auto usage = ParseLeadingNumber(*usageText);
            // v1 writes "no limit" as a number near 2^63.
            if (limit && usage && *limit < (1ull << 62))
                least = std::min(least, Remaining(*limit, *usage));
        }
        // The test follows the reading, so top itself is read too: with top "/m", "/m/a/b" is read
        // first, then "/m/a", then "/m".
        if (directory.size() <= top.size())
            break;
        const std::size_t slash = directory.rfind('/');
        if (slash == std::string::npos || slash < top.size())
            break;
        directory.resize(slash);
    }
    return least;
}

} // namespace

std::uint64_t CgroupRemainingBytes(const CgroupSources& sources)
{
    std::ifstream membership(sources.membership);
    std::string line;
    std::uint64_t least = UnlimitedBytes;
    // Lines are "hierarchy:controllers:path"; the unified one is "0::path".
    while (std::getline(membership, line)) {
        const std::size_t colon1 = line.find(':');
        if (colon1 == std::string::npos)
            continue;
        const std::size_t colon2 = line.find(':', colon1 + 1);
        if (colon2 == std::string::npos)
            continue;
        const std::string controllers = line.substr(colon1 + 1, colon2 - colon1 - 1);
        const std::string path = line.substr(colon2 + 1);
        const bool unified = line.substr(0, colon1) == "0" && controllers.empty();
        if (!unified && !HasListItem(controllers, "memory"))
            continue;

        const auto mount = FindMount(sources.mountinfo, unified);
        if (!mount)
            continue;
        std::string relative;
        // Membership paths start at the hierarchy's root, but the mount may show only a subtree:
        // with root "/a", path "/a/b" lies at "/b" below the mount point.
        if (mount->root == "/") {
            relative = path;
        } else if (path.rfind(mount->root, 0) == 0) {
            relative = path.substr(mount->root.size());
        } else {
            continue; // our cgroup lies outside what is mounted there
        }
        // A trailing slash would make the directory longer than top, and the walk would read the
        // same level twice.
        if (relative == "/")
            relative.clear();
        const std::string top = sources.root + mount->mountPoint;
        // Several lines may qualify, so the tightest bound over all of them is kept.
        least = std::min(least, LeastRoomUpTo(top + relative, top, unified));
    }
    return least;
}

} // namespace engine
