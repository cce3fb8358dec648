#include "cli/output.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Progress shows only once work has lasted this long, and is redrawn at most this often.
constexpr std::int64_t ProgressDelayNs = 200'000'000;

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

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

ProgressLine::ProgressLine(std::uint64_t totalTerms) : total_(totalTerms), startNs_(NowNs()), lastNs_(startNs_) {}

ProgressLine::~ProgressLine()
{
    if (shown_)
        std::fputc('\n', stderr);
}

void ProgressLine::Update(std::uint64_t termsDone, std::uint64_t bytes)
{
    const std::int64_t now = NowNs();
    if (now - lastNs_ < ProgressDelayNs)
        return;
    lastNs_ = now;
    Print(termsDone, bytes);
}

void ProgressLine::Finish(std::uint64_t termsDone, std::uint64_t bytes)
{
    // Short work gets no line at all; work that lasted, syncing the file included, ends with
    // its totals even when it finished before the first update was due.
    if (!shown_ && NowNs() - startNs_ < ProgressDelayNs)
        return;
    Print(termsDone, bytes);
}

void ProgressLine::Print(std::uint64_t termsDone, std::uint64_t bytes)
{
    const double seconds = double(NowNs() - startNs_) / 1e9;
    const double megabytes = double(bytes) / 1e6;
    std::fprintf(stderr, "\r%llu / %llu terms, %.0f MB, %.0f MB/s   ", static_cast<unsigned long long>(termsDone),
        static_cast<unsigned long long>(total_), megabytes, seconds > 0 ? megabytes / seconds : 0.0);
    std::fflush(stderr);
    shown_ = true;
}
