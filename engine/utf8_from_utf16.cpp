/*
 * Encodes UTF-16 as UTF-8 one code point at a time: the loop joins surrogate pairs, replaces
 * unpaired halves, and passes each code point on to be written as one to four bytes according to
 * its size.
 */
#include "engine/utf8_from_utf16.h"

#include <cstdint>

namespace engine {

namespace {

void AppendCodePoint(std::string& out, std::uint32_t codePoint)
{
    auto byte = [&out](std::uint32_t value) { out.push_back(static_cast<char>(static_cast<unsigned char>(value))); };
    if (codePoint < 0x80u) {
        byte(codePoint);
    } else if (codePoint < 0x800u) {
        // The lead byte takes the bits above the low six: 0xE9 becomes C3 A9.
        byte(0xC0u | (codePoint >> 6));
        byte(0x80u | (codePoint & 0x3Fu));
    } else if (codePoint < 0x10000u) {
        byte(0xE0u | (codePoint >> 12));
        byte(0x80u | ((codePoint >> 6) & 0x3Fu));
        byte(0x80u | (codePoint & 0x3Fu));
    } else {
        byte(0xF0u | (codePoint >> 18));
        byte(0x80u | ((codePoint >> 12) & 0x3Fu));
        byte(0x80u | ((codePoint >> 6) & 0x3Fu));
        byte(0x80u | (codePoint & 0x3Fu));
    }
}

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::string Utf8FromUtf16(std::u16string_view text)
{
    constexpr std::uint32_t Replacement = 0xFFFDu;
    std::string out;
    // Enough for ASCII; other text grows past it, to at most three bytes a unit.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            const std::uint32_t high = unit - 0xD800u;
            const std::uint32_t low = text[i + 1] - 0xDC00u;
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            AppendCodePoint(out, 0x10000u + (high << 10) + low);
            // Steps over the low half, which would otherwise count as unpaired.
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendCodePoint(out, Replacement);
        } else {
            AppendCodePoint(out, unit);
        }
    }
    return out;
}

} // namespace engine
