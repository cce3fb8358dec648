// Writing to descriptors on POSIX systems: write(2), SIGPIPE for a reader that went away, and
// Linux's wider pipes.

#include "cli/output.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

void WriteToDescriptor(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EPIPE) {
                // SIGPIPE was ignored when we were started: end as if it had not been.
                std::signal(SIGPIPE, SIG_DFL);
                std::raise(SIGPIPE);
                _exit(128 + SIGPIPE);
            }
            throw std::runtime_error(std::strerror(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void WidenPipe(int fd)
{
#ifdef F_SETPIPE_SZ
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode))
        (void)::fcntl(fd, F_SETPIPE_SZ, 1 << 20); // a limit below that just leaves it as it was
#else
    (void)fd;
#endif
}

} // namespace cli
