/*
 * Reads a field's text as a 32-bit integer in one forward pass: blanks, sign, prefix, then digits.
 * The prefix picks the hexadecimal or the decimal loop. Both build an unsigned value and apply the
 * sign last, and a rejected text goes whole into the ConversionError.
 */
#include "engine/text_to_integer.h"

namespace engine {

namespace {

std::u16string ConversionMessage(std::u16string_view text)
{
    std::u16string message = u"'";
    message.append(text);
    message.append(u"' is not a valid integer value");
    return message;
}

int HexDigitValue(char16_t unit)
{
    if (unit >= u'0' && unit <= u'9')
        return unit - u'0';
    if (unit >= u'a' && unit <= u'f')
        return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F')
        return unit - u'A' + 10;
    return -1;
}

bool IsDecimalDigit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

} // namespace

ConversionError::ConversionError(std::u16string_view text) : Utf16Error(ConversionMessage(text)) {}

std::int32_t TextToInteger(std::u16string_view text)
{
    std::size_t at = 0;
    const std::size_t size = text.size();
    while (at < size && text[at] == u' ')
        ++at;

    bool negative = false;
    if (at < size && (text[at] == u'-' || text[at] == u'+')) {
        negative = text[at] == u'-';
        ++at;
    }

    bool hexadecimal = false;
    // A "0" counts as a prefix only with an x after it, so "0" alone stays decimal.
    if (at < size && (text[at] == u'$' || text[at] == u'x' || text[at] == u'X')) {
        hexadecimal = true;
        at += 1;
    } else if (at + 1 < size && text[at] == u'0' && (text[at + 1] == u'x' || text[at + 1] == u'X')) {
        hexadecimal = true;
        at += 2;
    }
    if (at == size)
        throw ConversionError(text); // nothing, a lone sign or a lone prefix

    if (hexadecimal) {
        // Zeros are skipped first so that the limit of 8 counts significant digits only; "$0"
        // leaves none and gives 0.
        while (at < size && text[at] == u'0')
            ++at;
        if (size - at > 8)
            throw ConversionError(text);
        std::uint32_t pattern = 0;
        for (; at < size; ++at) {
            const int digit = HexDigitValue(text[at]);
            if (digit < 0)
                throw ConversionError(text);
            // Eight digits of 4 bits fill the pattern exactly: "$FFFFFFFF" gives -1 and
            // "-$FFFFFFFF" gives 1.
            pattern = (pattern << 4) | static_cast<std::uint32_t>(digit);
        }
        // The digits are a two's complement pattern; "-" negates it modulo 2^32.
        return static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
    }

    // Accumulates at most up to one past the range's limit, so leading zeros of any number
    // are fine and the 64-bit value never overflows.
    constexpr std::uint64_t Limit = 2147483648u;
    std::uint64_t magnitude = 0;
    for (; at < size; ++at) {
        if (!IsDecimalDigit(text[at]))
            throw ConversionError(text);
        magnitude = magnitude * 10u + static_cast<std::uint64_t>(text[at] - u'0');
        if (magnitude > Limit)
            throw ConversionError(text);
    }
    // 2147483648 passes only with "-": 0u - 0x80000000 is 0x80000000 again, which converts to
    // -2147483648.
    if (!negative && magnitude == Limit)
        throw ConversionError(text);
    const auto bits = static_cast<std::uint32_t>(magnitude);
    return static_cast<std::int32_t>(negative ? 0u - bits : bits);
}

} // namespace engine
