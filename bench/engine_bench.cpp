// GenerateTerms + the result text (counted, then written) on sequences of 10^3, 10^6 and
// 10^8 terms (seeds 1 and 2, so most terms wrap to about ten digits), next to two references run on the same text size:
// a naive build (std::to_string per term appended to a growing string) and a plain fill of
// a fresh buffer, which is what merely writing that much new memory costs here.
//
// Memory that the process has not touched for a few seconds can be far slower to touch
// again on this virtual machine (the host takes freed pages back), and by varying amounts.
// So that every case meets the same conditions, each large case first touches and frees as
// much memory as it will use; --cold skips that, to see the worst case.

#include "engine/generate_terms.h"
#include "engine/memory_budget.h"
#include "engine/result_text.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <sys/mman.h>

namespace {

bool gCold = false;

// Touches and frees `bytes` so that the next fresh allocations find pages the host backs.
void WarmUp(std::uint64_t bytes)
{
    if (gCold || bytes < (64u << 20))
        return;
    std::unique_ptr<char[]> block(new char[bytes]);
    std::memset(block.get(), 1, bytes);
    benchmark::DoNotOptimize(block.get());
}

constexpr std::int32_t FirstSeed = 1;
constexpr std::int32_t SecondSeed = 2;

// The terms for one length, made once per run so that only the measured step is timed.
const std::vector<std::int32_t>& TermsFor(std::int32_t length)
{
    static std::map<std::int32_t, std::vector<std::int32_t>> cache;
    auto found = cache.find(length);
    if (found == cache.end()) {
        cache.clear(); // keep at most one big list alive
        found = cache.emplace(length, engine::GenerateTerms(FirstSeed, SecondSeed, length)).first;
    }
    return found->second;
}

void ReportCharacters(benchmark::State& state, std::uint64_t characters)
{
    state.counters["chars_per_second"] = benchmark::Counter(
        static_cast<double>(characters) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["chars"] = static_cast<double>(characters);
}

std::int32_t LengthOf(const benchmark::State& state)
{
    return static_cast<std::int32_t>(state.range(0));
}
int OptionOf(const benchmark::State& state)
{
    return static_cast<int>(state.range(1));
}

// Text size without building it: what the warm-up and the fill need.
std::uint64_t TextBytes(std::int32_t length, int option)
{
    return engine::ResultTextLength(TermsFor(length), engine::DisplayOptionFromItemIndex(option)) * sizeof(char16_t);
}

// The result text as the program makes it: counted, then written into storage that is not
// zero-filled first (the pane's own string, in the program).
std::uint64_t ProgramResultText(const std::vector<std::int32_t>& terms, int option)
{
    const engine::DisplayOption displayOption = engine::DisplayOptionFromItemIndex(option);
    const auto length = static_cast<std::size_t>(engine::ResultTextLength(terms, displayOption));
    const std::unique_ptr<char16_t[]> text(new char16_t[length]);
    engine::WriteResultText(terms, displayOption, std::span<char16_t>(text.get(), length));
    benchmark::DoNotOptimize(text.get());
    return length;
}

// What a Compute does: the term list, then the text.
void BM_Compute(benchmark::State& state)
{
    WarmUp(engine::TermListBytes(LengthOf(state)) + TextBytes(LengthOf(state), OptionOf(state)));
    std::uint64_t characters = 0;
    for (auto _ : state) {
        const std::vector<std::int32_t> terms = engine::GenerateTerms(FirstSeed, SecondSeed, LengthOf(state));
        characters = ProgramResultText(terms, OptionOf(state));
    }
    ReportCharacters(state, characters);
}

void BM_GenerateTerms(benchmark::State& state)
{
    WarmUp(engine::TermListBytes(LengthOf(state)));
    for (auto _ : state) {
        const std::vector<std::int32_t> terms = engine::GenerateTerms(FirstSeed, SecondSeed, LengthOf(state));
        benchmark::DoNotOptimize(terms.data());
    }
    state.counters["terms_per_second"]
        = benchmark::Counter(static_cast<double>(LengthOf(state) + 1) * static_cast<double>(state.iterations()),
            benchmark::Counter::kIsRate);
}

void BM_ResultText(benchmark::State& state)
{
    const std::vector<std::int32_t>& terms = TermsFor(LengthOf(state));
    WarmUp(TextBytes(LengthOf(state), OptionOf(state)));
    std::uint64_t characters = 0;
    for (auto _ : state)
        characters = ProgramResultText(terms, OptionOf(state));
    ReportCharacters(state, characters);
}

// Reference: one std::to_string per term, appended to a string that grows as it goes.
std::u16string NaiveResultText(const std::vector<std::int32_t>& terms, int option)
{
    std::u16string text;
    for (const std::int32_t term : terms) {
        const bool odd = (static_cast<std::uint32_t>(term) & 1u) != 0;
        if ((option == 1 && !odd) || (option == 2 && odd))
            continue;
        const std::string digits = std::to_string(term);
        text.append(digits.begin(), digits.end());
        text.append(u", ");
    }
    if (text.empty())
        return u".";
    text.resize(text.size() - 2);
    text.push_back(u'.');
    return text;
}

void BM_NaiveResultText(benchmark::State& state)
{
    const std::vector<std::int32_t>& terms = TermsFor(LengthOf(state));
    // The growing string may hold its old and new buffers at once.
    WarmUp(2 * TextBytes(LengthOf(state), OptionOf(state)));
    std::uint64_t characters = 0;
    for (auto _ : state) {
        const std::u16string text = NaiveResultText(terms, OptionOf(state));
        benchmark::DoNotOptimize(text.data());
        characters = text.size();
    }
    ReportCharacters(state, characters);
}

// Asks for transparent huge pages on the 2 MiB-aligned interior of a buffer.
void AdviseHugePages(void* begin, std::uint64_t bytes)
{
    constexpr std::uintptr_t HugePage = std::uintptr_t {2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + HugePage - 1) & ~(HugePage - 1);
    const std::uintptr_t last = (start + bytes) & ~(HugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// Reference: fill a freshly allocated buffer as long as the result text. With hugePages,
// the same on transparent huge pages, which the engine does not use: they only win when
// freed huge pages are taken again at once (as in back-to-back iterations), and lose
// several times over after a pause of a few seconds on this virtual machine.
void FillFresh(benchmark::State& state, bool hugePages)
{
    const std::uint64_t characters
        = engine::ResultTextLength(TermsFor(LengthOf(state)), engine::DisplayOptionFromItemIndex(OptionOf(state)));
    WarmUp(characters * sizeof(char16_t));
    for (auto _ : state) {
        std::unique_ptr<char16_t[]> buffer(new char16_t[characters]);
        if (hugePages)
            AdviseHugePages(buffer.get(), characters * sizeof(char16_t));
        std::fill_n(buffer.get(), characters, u'7');
        benchmark::DoNotOptimize(buffer.get());
        benchmark::ClobberMemory();
    }
    ReportCharacters(state, characters);
}

void BM_FillFresh(benchmark::State& state)
{
    FillFresh(state, false);
}
void BM_FillFreshHugePages(benchmark::State& state)
{
    FillFresh(state, true);
}

void Cases(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"L", "option"});
    for (const std::int64_t length : {1000, 1000000, 100000000})
        for (const std::int64_t option : {0, 1, 2})
            benchmark->Args({length, option});
    benchmark->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_Compute)->Apply(Cases);
BENCHMARK(BM_ResultText)->Apply(Cases);
BENCHMARK(BM_NaiveResultText)->Apply(Cases);
BENCHMARK(BM_FillFresh)->Apply(Cases);
BENCHMARK(BM_FillFreshHugePages)->Apply(Cases);
BENCHMARK(BM_GenerateTerms)->ArgName("L")->Arg(1000)->Arg(1000000)->Arg(100000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Our own flag first, the rest to the library.
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cold") == 0) {
            gCold = true;
        } else {
            arguments.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
