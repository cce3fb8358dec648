#pragma once

// Small readers for the one-number files of /proc and /sys.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace engine {

inline constexpr std::uint64_t UnlimitedBytes = std::numeric_limits<std::uint64_t>::max();

// The decimal number at the start of `text` after blanks; saturates instead of wrapping.
std::optional<std::uint64_t> ParseLeadingNumber(const std::string& text);

std::optional<std::string> ReadFirstLine(const std::string& path);

} // namespace engine
