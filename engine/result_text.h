#pragma once

#include "engine/display_option.h"
#include "engine/work_progress.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace engine {

// The result text: the selected terms in index order, decimal with "-" for negatives,
// separated by ", " and ended by "."; "." alone when none is selected.

// progress, where given, hears the number of terms gone through (and may stop the work).

// The exact length of the result text in UTF-16 code units, counted without writing it.
std::uint64_t ResultTextLength(
    std::span<const std::int32_t> terms, DisplayOption option, const WorkProgress& progress = {});

// Writes the result text into out, which holds exactly ResultTextLength(terms, option) units:
// the caller allocates the string that keeps the text (the pane's own), so that a huge text
// is written once and never copied. Throws std::length_error when out has another size.
void WriteResultText(std::span<const std::int32_t> terms, DisplayOption option, std::span<char16_t> out,
    const WorkProgress& progress = {});
// The same text in ASCII, one byte a character (what the pane keeps of a result line).
void WriteResultText(
    std::span<const std::int32_t> terms, DisplayOption option, std::span<char> out, const WorkProgress& progress = {});

// How streamed entries are laid out: separated by ", " (the result text without its final
// "."), or each on a line of its own, "\n" after every entry, for line tools.
enum class EntryLayout { CommaSeparated, OnePerLine };

// The result text written as the terms are generated, for output of any length: the selected
// terms of the sequence (first, second, length; see GenerateTerms) in ASCII, separated by
// ", ", without the final "." (or one per line). sink gets a piece of at most a few kilobytes
// at a time, with the number of terms generated so far. Returns whether any term was
// selected; the caller ends the text with "." ("." alone being the empty result) or what
// stands for it.
bool StreamResultEntries(std::int32_t first, std::int32_t second, std::int32_t length, DisplayOption option,
    const std::function<void(std::string_view piece, std::uint64_t termsDone)>& sink,
    EntryLayout layout = EntryLayout::CommaSeparated);

// The result text for a display option given as a radio group item index (0 all, 1 odd,
// 2 even, anything else none), in a string of its own: ResultTextLength and WriteResultText
// for callers that have no storage of their own. Throws std::bad_alloc when the text cannot
// be allocated; no partial text is returned.
std::u16string BuildResultText(std::span<const std::int32_t> terms, int displayOption);

} // namespace engine
