#pragma once

#include "engine/utf16_error.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// A field text that is not a valid integer. The message is
// "'<text>' is not a valid integer value" with the whole text exactly as it was given
// (Utf16Message; what() is its UTF-8 form).
class ConversionError : public Utf16Error {
public:
    explicit ConversionError(std::u16string_view text);
};

// Converts a field text to a signed 32-bit integer: leading blanks (U+0020 only), one
// optional sign, then decimal digits in range, or a hexadecimal pattern after "$", "x",
// "X", "0x" or "0X" (leading zeros, then at most 8 digits, taken as two's complement and
// negated modulo 2^32 by "-"), and nothing after. Throws ConversionError otherwise.
std::int32_t TextToInteger(std::u16string_view text);

} // namespace engine
