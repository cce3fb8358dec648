#include "cli/output.h"

#include <chrono>
#include <cstdio>

namespace cli {

namespace {

// Progress shows only once work has lasted this long, and is redrawn at most this often.
constexpr std::int64_t ProgressDelayNs = 200'000'000;

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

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

} // namespace cli
