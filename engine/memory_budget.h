#pragma once

#include "engine/display_option.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace engine {

// A Compute is refused before it allocates what the machine cannot give: with Linux
// overcommit a huge allocation may seem to succeed and the kernel kills the process
// later, when the pages are first written.

class OutOfMemoryError : public std::runtime_error {
public:
    OutOfMemoryError(std::uint64_t neededBytes, std::uint64_t availableBytes);
};

// Bytes of the term list for a sequence length: 4 * (L + 1), 0 when L is negative.
std::uint64_t TermListBytes(std::int32_t length);

// A lower bound of the result text's length in UTF-16 units, known before the terms exist:
// every listed term takes at least one digit and two separator units. Odd-only may list
// none (two even seeds); even-only lists at least one term in three, since the parities
// of such a sequence repeat as odd, odd, even unless both seeds are even.
std::uint64_t MinimumResultTextLength(std::int32_t length, DisplayOption option);

// What this process can still allocate and touch: the least of MemAvailable, the memory
// cgroup's remaining room, and the room left under RLIMIT_AS and RLIMIT_DATA.
std::uint64_t AvailableMemoryBytes();

// What this process can still map, touched or not: the room left under RLIMIT_AS and
// RLIMIT_DATA. Buffers that grow by doubling reserve more than they ever write; only these
// limits count that reserve, so it is checked against this figure alone.
std::uint64_t AddressSpaceRemainingBytes();

// Throws OutOfMemoryError when neededBytes exceeds availableBytes.
void RequireMemory(std::uint64_t neededBytes, std::uint64_t availableBytes);

// For tests: while set, no check finds more than this many bytes available, so that a test
// of a refusal does not depend on the machine's memory.
extern std::optional<std::uint64_t> MemoryCeilingForTests;

} // namespace engine
