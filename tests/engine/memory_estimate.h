#pragma once

// What the memory check's tests share: the longest length the checks let through, and what a
// Compute asks for before it generates.

#include "engine/generate_terms.h"
#include "engine/memory_budget.h"
#include "engine/result_text.h"

#include <cstdint>

namespace engine_test {

constexpr std::int32_t Longest = 2147483647;

// What the Compute asks for before generating, with the pane's bytes per character.
inline std::uint64_t EstimatedBytes(std::int32_t length, int option, std::uint64_t displayBytesPerChar)
{
    return engine::TermListBytes(length)
         + engine::MinimumResultTextLength(length, engine::DisplayOptionFromItemIndex(option))
               * (2 + displayBytesPerChar);
}

} // namespace engine_test
