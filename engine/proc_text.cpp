/*
 * Reads a file's first line and a text's leading number, giving nullopt when there is none.
 */
#include "engine/proc_text.h"

#include <fstream>

namespace engine {

std::optional<std::uint64_t> ParseLeadingNumber(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    if (at == text.size() || text[at] < '0' || text[at] > '9')
        return std::nullopt;
    std::uint64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const auto digit = static_cast<std::uint64_t>(text[at] - '0');
        // Tested before multiplying, so value never wraps: after 1844674407370955161 a digit 5
        // still fits, while a 6 returns UnlimitedBytes.
        if (value > (UnlimitedBytes - digit) / 10)
            return UnlimitedBytes;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<std::string> ReadFirstLine(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    // An empty file gives nullopt, but an empty first line gives an empty string.
    if (!file || !std::getline(file, line))
        return std::nullopt;
    return line;
}

} // namespace engine
