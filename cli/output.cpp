#include "cli/output.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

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

ClosedStandardStreams OpenClosedStandardStreams()
{
    ClosedStandardStreams closed;
    bool* const flags[] = {&closed.input, &closed.output, &closed.error};
    // In order, so that open() returns the lowest number, the one that is closed.
    for (int fd = 0; fd < 3; ++fd) {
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
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct statfs info {};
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

OverlappedWriter::OverlappedWriter(std::function<void(std::string_view bytes)> write, std::size_t capacity)
    : write_(std::move(write)), spare_(std::make_unique_for_overwrite<char[]>(capacity))
{
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
    }
}

OverlappedWriter::~OverlappedWriter()
{
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void OverlappedWriter::ThrowFailure()
{
    if (failure_)
        std::rethrow_exception(failure_);
}

std::unique_ptr<char[]> OverlappedWriter::Swap(std::unique_ptr<char[]> full, std::size_t used)
{
    if (!thread_.joinable()) {
        write_(std::string_view(full.get(), used));
        return full;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return spare_ != nullptr || failure_; });
    ThrowFailure();
    pending_ = std::move(full);
    pendingSize_ = used;
    changed_.notify_all();
    return std::move(spare_);
}

void OverlappedWriter::Finish()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return pending_ == nullptr; });
    ThrowFailure();
}

void OverlappedWriter::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return pending_ != nullptr || stop_; });
        if (pending_ == nullptr)
            return;
        const std::string_view bytes(pending_.get(), pendingSize_);
        const bool failed = failure_ != nullptr; // after a failure, nothing more is written
        lock.unlock();
        std::exception_ptr failure;
        if (!failed)
            try {
                write_(bytes);
            } catch (...) {
                failure = std::current_exception();
            }
        lock.lock();
        if (failure)
            failure_ = failure;
        spare_ = std::move(pending_);
        changed_.notify_all();
    }
}
