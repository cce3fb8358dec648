#include "engine/memory_budget.h"

#include <algorithm>
#include <optional>

#include <array>

namespace engine {

namespace {

// "27.5 GiB": locale-independent, one decimal, rounded.
std::string FormatBytes(std::uint64_t bytes)
{
    struct Unit {
        std::uint64_t size;
        const char* name;
    };
    static constexpr std::array<Unit, 3> Units {{{1ull << 30, "GiB"}, {1ull << 20, "MiB"}, {1ull << 10, "KiB"}}};
    for (const Unit& unit : Units) {
        if (bytes < unit.size)
            continue;
        std::uint64_t whole = bytes / unit.size;
        std::uint64_t tenths = ((bytes % unit.size) * 10u + unit.size / 2) / unit.size;
        if (tenths == 10) {
            whole += 1;
            tenths = 0;
        }
        return std::to_string(whole) + "." + std::to_string(tenths) + " " + unit.name;
    }
    return std::to_string(bytes) + " bytes";
}

} // namespace

OutOfMemoryError::OutOfMemoryError(std::uint64_t neededBytes, std::uint64_t availableBytes)
    : std::runtime_error("Out of memory: the sequence needs about " + FormatBytes(neededBytes) + " but only "
                         + FormatBytes(availableBytes) + " can be had")
{
}

std::uint64_t TermListBytes(std::int32_t length)
{
    if (length < 0)
        return 0;
    return 4u * (static_cast<std::uint64_t>(length) + 1u);
}

std::uint64_t MinimumResultTextLength(std::int32_t length, DisplayOption option)
{
    const std::uint64_t terms = length < 0 ? 0 : static_cast<std::uint64_t>(length) + 1u;
    std::uint64_t listed = 0;
    if (option == DisplayOption::All)
        listed = terms;
    // Parities repeat with period 3 (odd, odd, even in some rotation) unless both seeds are
    // even, when every term is: at least a third of the terms are even. Odd ones may be none.
    if (option == DisplayOption::EvenOnly)
        listed = terms / 3;
    // Each listed term: one digit and ", ", the last one's separator being the "." instead.
    return listed == 0 ? 1 : 3 * listed - 1;
}

std::optional<std::uint64_t> MemoryCeilingForTests;

void RequireMemory(std::uint64_t neededBytes, std::uint64_t availableBytes)
{
    if (MemoryCeilingForTests)
        availableBytes = std::min(availableBytes, *MemoryCeilingForTests);
    if (neededBytes > availableBytes)
        throw OutOfMemoryError(neededBytes, availableBytes);
}

} // namespace engine
