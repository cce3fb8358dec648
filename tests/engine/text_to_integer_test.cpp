/*
 * Checks which texts TextToInteger accepts, the value each one gives, and the error raised for the
 * others. One table pairs valid texts with values, another lists texts that must throw
 * ConversionError, and the last two tests compare the error's messages, in UTF-8 from what() and
 * in UTF-16 from Utf16Message(). In these cases blanks may lead but not trail, a single sign may
 * follow them, and $, x or 0x starts a hexadecimal number.
 */
#include "engine/text_to_integer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::string Printable(std::u16string_view text)
{
    std::string out;
    for (const char16_t unit : text) {
        if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
        } else {
            out += "\\u" + std::to_string(static_cast<unsigned>(unit));
        }
    }
    return out;
}

struct ValidCase {
    std::u16string_view text;
    std::int32_t value;
};

TEST(TextToInteger, AcceptsValidTexts)
{
    // Decimal texts must fit the signed range, but hexadecimal ones may fill all 32 bits and are
    // read as two's complement before the sign applies. So $FFFFFFFF is -1, -$FFFFFFFF is 1, and
    // -$80000000 wraps back to itself.
    const ValidCase cases[] = {
        {u"0", 0},
        {u"-0", 0},
        {u"1", 1},
        {u"+7", 7},
        {u" 12", 12},
        {u"   -5", -5},
        {u"0004", 4},
        {u"2147483647", 2147483647},
        {u"-2147483648", -2147483647 - 1},
        {u"000000000002147483647", 2147483647},
        {u"$FF", 255},
        {u"0x1f", 31},
        {u"0X1F", 31},
        {u"x10", 16},
        {u"X10", 16},
        {u"-$10", -16},
        {u"+$7fffffff", 2147483647},
        {u"$FFFFFFFF", -1},
        {u"$80000000", -2147483647 - 1},
        {u"-$80000000", -2147483647 - 1},
        {u"-$FFFFFFFF", 1},
        {u"$000000001", 1},
        {u"$00000000000000", 0},
        {u"0x00000000ABCDEF01", static_cast<std::int32_t>(0xABCDEF01u)},
        {u"  $aBc", 0xABC},
    };
    for (const ValidCase& c : cases) {
        SCOPED_TRACE(Printable(c.text));
        EXPECT_EQ(engine::TextToInteger(c.text), c.value);
    }
}

TEST(TextToInteger, RefusesInvalidTexts)
{
    // Leading zeros do not count towards the size: $000000001 is valid above, while $100000000
    // needs 33 bits and is refused.
    const std::u16string_view cases[] = {
        u"",
        u" ",
        u"   ",
        u"12 ",
        u"1 2",
        u"\t1",
        u"1\t",
        u"2147483648",
        u"-2147483649",
        u"99999999999999999999",
        u"$100000000",
        u"0x123456789",
        u"$",
        u"0x",
        u"x",
        u"X",
        u"-",
        u"+",
        u"--1",
        u"+-1",
        u"- 1",
        u"-$",
        u"$ 1",
        u"$-1",
        u"0x-1",
        u"00x1",
        u"$G",
        u"1a",
        u"abc",
        u"1.5",
        u"1e3",
        u"\uFF11",
        u"1\u00A0",
        u"\u00A01",
    };
    for (const std::u16string_view text : cases) {
        EXPECT_THROW(engine::TextToInteger(text), engine::ConversionError) << Printable(text);
    }
}

struct MessageCase {
    std::u16string_view text;
    const char* message;
};

TEST(TextToInteger, MessageQuotesTheWholeText)
{
    // A proper surrogate pair becomes one four-byte sequence. The same kinds of halves in reverse
    // order form no pair, so they give two replacement characters.
    const MessageCase cases[] = {
        {u"12 ", "'12 ' is not a valid integer value"},
        {u"   ", "'   ' is not a valid integer value"},
        {u"abc", "'abc' is not a valid integer value"},
        {u"\u00E9", "'\xC3\xA9' is not a valid integer value"},
        {u"\U0001F600", "'\xF0\x9F\x98\x80' is not a valid integer value"},
        // Unpaired surrogates cannot be UTF-8: each becomes U+FFFD.
        {u"1\xD800"
         u"2",
            "'1\xEF\xBF\xBD"
            "2' is not a valid integer value"},
        {u"\xDC00\xD800", "'\xEF\xBF\xBD\xEF\xBF\xBD' is not a valid integer value"},
    };
    for (const MessageCase& c : cases) {
        try {
            engine::TextToInteger(c.text);
            // Reached only if nothing was thrown; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "accepted " << Printable(c.text);
        } catch (const engine::ConversionError& error) {
            EXPECT_STREQ(error.what(), c.message);
            // The UTF-16 message holds the text unchanged, unpaired surrogates included.
            EXPECT_EQ(error.Utf16Message(), u"'" + std::u16string(c.text) + u"' is not a valid integer value")
                << Printable(c.text);
        }
    }
}

// A pasted text can hold NUL characters: what() ends at the first of them, the UTF-16
// message keeps the whole text.
TEST(TextToInteger, MessageKeepsTextWithNul)
{
    using namespace std::string_view_literals;
    // The sv suffix takes the length from the literal, so the first text has four units; built
    // from a plain pointer, the view would end at the first NUL.
    const std::u16string_view texts[] = {u"1\0 2"sv, u"\0"sv, u"12\0"sv, u"\0\0-5\0x"sv};
    for (const std::u16string_view text : texts) {
        try {
            engine::TextToInteger(text);
            ADD_FAILURE() << "accepted " << Printable(text);
        } catch (const engine::ConversionError& error) {
            const std::u16string message = u"'" + std::u16string(text) + u"' is not a valid integer value";
            EXPECT_EQ(error.Utf16Message(), message) << Printable(text);
        }
    }
}

} // namespace
