#include "engine/result_text.h"

#include "engine/decimal_digits.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>

namespace engine {

namespace {

// A term is selected when (bits & mask) == want; `none` for an option that selects nothing.
struct Selection {
    std::uint32_t mask = 0;
    std::uint32_t want = 0;
    bool none = false;
};

Selection SelectionFor(DisplayOption option)
{
    switch (option) {
    case DisplayOption::All:
        return {0u, 0u, false};
    case DisplayOption::OddOnly:
        return {1u, 1u, false}; // lowest two's complement bit set: negatives included
    case DisplayOption::EvenOnly:
        return {1u, 0u, false};
    case DisplayOption::NoneSelected:
        break;
    }
    return {0u, 0u, true};
}

inline bool IsSelected(Selection selection, std::int32_t term)
{
    return (static_cast<std::uint32_t>(term) & selection.mask) == selection.want;
}

// Asks for terms [from, from + count) to be brought into the cache. On this machine the
// hardware prefetcher alone left the passes over a big term list about twice as slow.
void PrefetchTerms(std::span<const std::int32_t> terms, std::size_t from, std::size_t count)
{
    constexpr std::size_t TermsPerLine = 64 / sizeof(std::int32_t);
    const std::size_t end = std::min(terms.size(), from + count);
    for (std::size_t i = from; i < end; i += TermsPerLine)
        __builtin_prefetch(terms.data() + i);
}

// Units of all selected entries, each counted with its ", " separator.
struct EntryTotals {
    std::uint64_t entries = 0;
    std::uint64_t units = 0;
};

// Cloned for AVX2 where the processor has it: twice the lanes for the comparisons. The clone
// is picked by the loader (an ELF indirect function), so Windows builds the default alone.
#if defined(__ELF__)
#define CLONED_FOR_AVX2 __attribute__((target_clones("avx2", "default")))
#else
#define CLONED_FOR_AVX2
#endif
CLONED_FOR_AVX2 EntryTotals CountEntries(std::span<const std::int32_t> terms, Selection selection)
{
    // Blocks with 32-bit sums (at most 13 units an entry) keep the inner loop vectorisable;
    // each block asks for the one four blocks ahead.
    constexpr std::size_t Block = 256;
    constexpr std::size_t Ahead = 4 * Block;
    EntryTotals totals;
    for (std::size_t offset = 0; offset < terms.size(); offset += Block) {
        PrefetchTerms(terms, offset + Ahead, Block);
        const std::size_t end = std::min(terms.size(), offset + Block);
        std::uint32_t entries = 0;
        std::uint32_t units = 0;
        for (std::size_t i = offset; i < end; ++i) {
            const std::int32_t term = terms[i];
            const std::uint32_t selected = IsSelected(selection, term) ? 1u : 0u;
            const std::uint32_t sign = static_cast<std::uint32_t>(term) >> 31;
            entries += selected;
            units += selected * (DecimalDigitCount(Magnitude(term)) + sign + 2u);
        }
        totals.entries += entries;
        totals.units += units;
    }
    return totals;
}

// The text is written in chunks into a small buffer that stays in the first-level cache and
// then appended: the big string is written once, with no zero-fill and no regrowth.
constexpr std::size_t ChunkTerms = 512;
constexpr std::size_t LongestEntry = 13; // "-2147483648, "
constexpr std::size_t ChunkUnits = ChunkTerms * LongestEntry + 16;
static_assert(ProgressInterval % ChunkTerms == 0, "progress is reported at chunk boundaries");

// Writes the selected entries of `chunk`, each followed by `separator`, so that they end at
// `end`.
// Works back to front: the digit blocks may spill below an entry, and there they only hit
// space that the next (earlier) entry overwrites or that lies before the returned start.
// The parities of an additive sequence repeat with period 3 (wrapping modulo 2^32 keeps
// them), so the selection test is a branch the processor predicts.
template <typename Unit, std::size_t SeparatorSize>
Unit* WriteChunk(
    std::span<const std::int32_t> chunk, Selection selection, Unit* end, const Unit (&separator)[SeparatorSize])
{
    Unit* start = end;
    for (std::size_t i = chunk.size(); i-- > 0;) {
        const std::int32_t term = chunk[i];
        if (!IsSelected(selection, term))
            continue;
        start -= SeparatorSize;
        std::memcpy(start, separator, sizeof separator);
        start = WriteDigitsBefore(start, Magnitude(term));
        start[-1] = Unit('-');
        start -= term < 0 ? 1 : 0;
    }
    return start;
}

// Writes every selected entry, each followed by ", ", in index order, handing the text to
// sink(units, count) a chunk at a time; returns whether any entry was selected.
template <typename Unit, typename Sink>
bool WriteEntries(std::span<const std::int32_t> terms, Selection selection, const WorkProgress& progress, Sink&& sink)
{
    if (selection.none)
        return false;
    bool any = false;
    Unit buffer[ChunkUnits];
    Unit* const bufferEnd = buffer + ChunkUnits;
    for (std::size_t offset = 0; offset < terms.size(); offset += ChunkTerms) {
        PrefetchTerms(terms, offset + 2 * ChunkTerms, ChunkTerms);
        const std::span<const std::int32_t> chunk = terms.subspan(offset, std::min(ChunkTerms, terms.size() - offset));
        static constexpr Unit Separator[2] = {Unit(','), Unit(' ')};
        const Unit* start = WriteChunk(chunk, selection, bufferEnd, Separator);
        if (start != bufferEnd) {
            any = true;
            sink(start, static_cast<std::size_t>(bufferEnd - start));
        }
        if (progress && (offset / ChunkTerms + 1) % (ProgressInterval / ChunkTerms) == 0)
            progress(offset + chunk.size());
    }
    return any;
}

template <typename Unit>
void WriteResultUnits(
    std::span<const std::int32_t> terms, DisplayOption option, std::span<Unit> out, const WorkProgress& progress)
{
    // The length is the caller's, counted once: a wrong one would write past the text or leave
    // units unwritten, so it is checked as the text is written.
    const auto wrongSize = [] { throw std::length_error("result text buffer of the wrong size"); };
    std::size_t written = 0;
    const bool any
        = WriteEntries<Unit>(terms, SelectionFor(option), progress, [&](const Unit* units, std::size_t count) {
              // The final ", " is one unit longer than the "." that replaces it.
              if (written + count > out.size() + 1)
                  wrongSize();
              std::memcpy(out.data() + written, units, std::min(count, out.size() - written) * sizeof(Unit));
              written += count;
          });
    if (any ? written != out.size() + 1 : out.size() != 1)
        wrongSize();
    out[out.size() - 1] = Unit('.');
}

} // namespace

std::uint64_t ResultTextLength(std::span<const std::int32_t> terms, DisplayOption option, const WorkProgress& progress)
{
    const Selection selection = SelectionFor(option);
    if (selection.none)
        return 1;
    EntryTotals totals;
    for (std::size_t offset = 0; offset < terms.size(); offset += ProgressInterval) {
        const EntryTotals part = CountEntries(
            terms.subspan(offset, std::min<std::size_t>(ProgressInterval, terms.size() - offset)), selection);
        totals.entries += part.entries;
        totals.units += part.units;
        if (progress)
            progress(std::min<std::size_t>(offset + ProgressInterval, terms.size()));
    }
    // The last separator ", " becomes the final ".".
    return totals.entries == 0 ? 1 : totals.units - 1;
}

void WriteResultText(
    std::span<const std::int32_t> terms, DisplayOption option, std::span<char16_t> out, const WorkProgress& progress)
{
    WriteResultUnits(terms, option, out, progress);
}

void WriteResultText(
    std::span<const std::int32_t> terms, DisplayOption option, std::span<char> out, const WorkProgress& progress)
{
    WriteResultUnits(terms, option, out, progress);
}

bool StreamResultEntries(std::int32_t first, std::int32_t second, std::int32_t length, DisplayOption option,
    const std::function<void(std::string_view piece, std::uint64_t termsDone)>& sink, EntryLayout layout)
{
    const Selection selection = SelectionFor(option);
    if (selection.none || length < 0)
        return false;
    // As GenerateTerms, a chunk at a time: only the chunk's terms and its text are held.
    const std::uint64_t count = static_cast<std::uint64_t>(length) + 1;
    std::int32_t terms[ChunkTerms];
    char buffer[ChunkUnits];
    char* const bufferEnd = buffer + ChunkUnits;
    std::uint32_t previous = static_cast<std::uint32_t>(first);
    std::uint32_t current = static_cast<std::uint32_t>(second);
    bool any = false;
    for (std::uint64_t done = 0; done < count;) {
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(ChunkTerms, count - done));
        std::size_t i = 0;
        for (; done + i < 2 && i < size; ++i)
            terms[i] = static_cast<std::int32_t>(done + i == 0 ? previous : current);
        for (; i < size; ++i) {
            const std::uint32_t next = previous + current;
            terms[i] = static_cast<std::int32_t>(next);
            previous = current;
            current = next;
        }
        done += size;
        const std::span<const std::int32_t> chunk(terms, size);
        if (layout == EntryLayout::OnePerLine) {
            static constexpr char LineEnd[1] = {'\n'};
            const char* const start = WriteChunk(chunk, selection, bufferEnd, LineEnd);
            if (start != bufferEnd) {
                any = true;
                sink(std::string_view(start, static_cast<std::size_t>(bufferEnd - start)), done);
            }
            continue;
        }
        static constexpr char Separator[2] = {',', ' '};
        char* start = WriteChunk(chunk, selection, bufferEnd, Separator);
        if (start == bufferEnd)
            continue;
        // Each entry is written with the ", " after it: the separator goes before the next
        // piece instead, so the text can end without one. The digits may have used the
        // space below start as scratch, which is free again.
        char* const end = bufferEnd - 2;
        if (any) {
            start -= 2;
            start[0] = ',';
            start[1] = ' ';
        }
        any = true;
        sink(std::string_view(start, static_cast<std::size_t>(end - start)), done);
    }
    return any;
}

std::u16string BuildResultText(std::span<const std::int32_t> terms, int displayOption)
{
    const DisplayOption option = DisplayOptionFromItemIndex(displayOption);
    const std::uint64_t length = ResultTextLength(terms, option);
    std::u16string text;
    // A text longer than the string can hold could not be allocated either.
    if (length > text.max_size())
        throw std::bad_alloc();
    text.resize(static_cast<std::size_t>(length));
    WriteResultText(terms, option, text);
    return text;
}

} // namespace engine
