#pragma once

#include <cstdint>
#include <span>
#include <string>

// Display options: 0 lists every term, 1 the odd ones, 2 the even ones. Any other value
// selects no term, so the text is the empty-result marker "." (the radio group can only
// give 0 to 2; an impossible value must not invent a selection).

// The selected terms in index order, decimal with "-" for negatives, separated by ", " and
// ended by "."; "." alone when none is selected. Throws std::bad_alloc when the text cannot
// be allocated; no partial text is returned.
std::u16string BuildResultText(std::span<const std::int32_t> terms, int displayOption);

// The exact length, in UTF-16 code units, of BuildResultText(terms, displayOption),
// counted without building the text.
std::uint64_t ResultTextLength(std::span<const std::int32_t> terms, int displayOption);
