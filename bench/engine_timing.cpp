// The engine's Compute (the term list, then the result text counted and written) timed with
// the standard clock alone, for the builds that have no Google Benchmark (the Windows build,
// run under Wine), next to a plain fill of a fresh buffer as long as the text. Prints the
// median of RUNS runs per case; bench/windows_bench.sh runs it beside the Linux build's.
// Usage: tarvolin_engine_timing [RUNS]   (default 7)

#include "engine/display_option.h"
#include "engine/generate_terms.h"
#include "engine/result_text.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace {

// Keeps the compiler from dropping work whose result nobody reads.
volatile char16_t gSink = 0;

double MedianMilliseconds(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    std::printf("%-14s %10s %12s\n", "case", "L", "median ms");
    for (const std::int32_t length : {1000000, 10000000}) {
        const std::uint64_t characters
            = engine::ResultTextLength(engine::GenerateTerms(1, 2, length), engine::DisplayOption::All);
        const double compute = MedianMilliseconds(runs, [&] {
            const std::vector<std::int32_t> terms = engine::GenerateTerms(1, 2, length);
            const std::unique_ptr<char16_t[]> text(new char16_t[characters]);
            engine::WriteResultText(terms, engine::DisplayOption::All, std::span<char16_t>(text.get(), characters));
            gSink = text[characters - 1];
        });
        const double fill = MedianMilliseconds(runs, [&] {
            const std::unique_ptr<char16_t[]> buffer(new char16_t[characters]);
            std::fill_n(buffer.get(), characters, u'7');
            gSink = buffer[characters - 1];
        });
        std::printf("%-14s %10d %12.2f\n", "compute", length, compute);
        std::printf("%-14s %10d %12.2f\n", "fill", length, fill);
        std::printf("%-14s %10d %12.2f\n", "compute/fill", length, compute / fill);
    }
    return 0;
}
