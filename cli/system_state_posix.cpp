/*
 * Fills closed standard descriptors with /dev/null, and names a kernel file system by the type
 * number that statfs reports for a folder, on Linux only. Output paths keep the argument's bytes
 * unchanged, since POSIX file names are byte strings.
 */
#include "cli/system_state.h"

#include "cli/command_line.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace cli {

ClosedStandardStreams OpenClosedStandardStreams()
{
    ClosedStandardStreams closed;
    bool* const flags[] = {&closed.input, &closed.output, &closed.error};
    // In order, so that open() returns the lowest number, the one that is closed.
    for (int fd = 0; fd < 3; ++fd) {
        // Only EBADF means the descriptor is closed; another fcntl failure leaves it alone.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        *flags[fd] = true;
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
    return closed;
}

std::string KernelFileSystemOf(const std::string& path)
{
#ifdef __linux__
    const std::size_t slash = path.rfind('/');
    // The folder is examined because the file itself may not exist yet: "out.txt" gives ".",
    // "/out.txt" gives "/", and "/proc/self/x" gives "/proc/self".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct statfs info {};
    // A folder that cannot be examined counts as an ordinary one.
    if (::statfs(folder.c_str(), &info) != 0)
        return {};
    switch (info.f_type) {
    case PROC_SUPER_MAGIC:
        return "proc";
    case SYSFS_MAGIC:
        return "sysfs";
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
        return "cgroup";
    case DEBUGFS_MAGIC:
        return "debugfs";
    case TRACEFS_MAGIC:
        return "tracefs";
    case SECURITYFS_MAGIC:
        return "securityfs";
    case EFIVARFS_MAGIC:
        return "efivarfs";
    default:
        return {};
    }
#else
    (void)path;
    return {};
#endif
}

QStringList ProgramArguments(int argc, char** argv)
{
    return ArgumentsFromMain(argc, argv);
}

std::filesystem::path OutputPath(const std::string& argumentBytes)
{
    return argumentBytes;
}

} // namespace cli
