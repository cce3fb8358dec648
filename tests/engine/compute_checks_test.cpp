/*
 * Checks what becomes of the three typed texts and the display option before a sequence is
 * calculated. CheckComputeRequest can end in three ways, and each has its own table and test: a
 * stop with a message, a converted request, or a ConversionError thrown for a text that is no
 * integer. Together the tables fix the order of the checks: empty fields, then conversion, then
 * the minimum length.
 */
#include "engine/compute_checks.h"
#include "engine/text_to_integer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Cuts each UTF-16 unit down to one char, which is right only for ASCII, as the expected messages
// are.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

struct StopCase {
    std::u16string_view first;
    std::u16string_view second;
    std::u16string_view length;
    engine::ComputeStop stop;
    const char* message;
};

// Empty checks come first and in field order, so texts that would not convert never matter
// before them; the length minimum comes after every conversion.
TEST(CheckComputeRequest, StopsInOrder)
{
    // Several rows break more than one rule, to show which is reported: "x!" and "y!" do not
    // convert, yet the empty length is named. -2147483648 is the lowest 32-bit value; it still
    // converts and is then refused as too short.
    const StopCase cases[] = {
        {u"", u"", u"", engine::ComputeStop::FirstNumberEmpty,
            "Please, input the first number to calculate the sequence"},
        {u"", u"zz", u"!", engine::ComputeStop::FirstNumberEmpty,
            "Please, input the first number to calculate the sequence"},
        {u"abc", u"", u"4", engine::ComputeStop::SecondNumberEmpty,
            "Please, input the second number to calculate the sequence"},
        {u"abc", u"", u"", engine::ComputeStop::SecondNumberEmpty,
            "Please, input the second number to calculate the sequence"},
        {u"1", u"2", u"", engine::ComputeStop::LengthEmpty,
            "Please, input a Sequence length with a minimum value of 4"},
        {u"x!", u"y!", u"", engine::ComputeStop::LengthEmpty,
            "Please, input a Sequence length with a minimum value of 4"},
        {u"1", u"2", u"3", engine::ComputeStop::LengthBelowMinimum, "Minimum Sequence Length required is 4"},
        {u"1", u"2", u"0", engine::ComputeStop::LengthBelowMinimum, "Minimum Sequence Length required is 4"},
        {u"1", u"2", u"-7", engine::ComputeStop::LengthBelowMinimum, "Minimum Sequence Length required is 4"},
        {u"1", u"2", u"-2147483648", engine::ComputeStop::LengthBelowMinimum, "Minimum Sequence Length required is 4"},
    };
    for (const StopCase& c : cases) {
        const engine::ComputeCheckResult result = engine::CheckComputeRequest(c.first, c.second, c.length, 0);
        EXPECT_EQ(result.stop, c.stop) << c.message;
        EXPECT_EQ(Narrow(result.message), c.message);
    }
}

// The request holds the converted values expected, with the item index already turned into a
// DisplayOption.
struct GoCase {
    std::u16string_view first;
    std::u16string_view second;
    std::u16string_view length;
    int option;
    engine::ComputeRequest request;
};

TEST(CheckComputeRequest, PassesConvertedValues)
{
    // Covers the accepted spellings: a plus sign, a leading blank, leading zeros, and $ for
    // hexadecimal with the minus in front, so "-$10" is -16. "0004" gives exactly the minimum of 4
    // and passes. The lowest value is written as a subtraction because 2147483648 does not fit a
    // 32-bit int. The longest length is harmless here, as nothing is generated.
    const GoCase cases[] = {
        {u"1", u"2", u"4", 0, {1, 2, 4, engine::DisplayOption::All}},
        {u"+7", u" 12", u"0004", 1, {7, 12, 4, engine::DisplayOption::OddOnly}},
        {u"$FF", u"-$10", u"$10", 2, {255, -16, 16, engine::DisplayOption::EvenOnly}},
        {u"-2147483648", u"2147483647", u"2147483647", 0,
            {-2147483647 - 1, 2147483647, 2147483647, engine::DisplayOption::All}},
    };
    for (const GoCase& c : cases) {
        const engine::ComputeCheckResult result = engine::CheckComputeRequest(c.first, c.second, c.length, c.option);
        EXPECT_EQ(result.stop, engine::ComputeStop::None);
        EXPECT_TRUE(result.message.empty());
        EXPECT_EQ(result.request.first, c.request.first);
        EXPECT_EQ(result.request.second, c.request.second);
        EXPECT_EQ(result.request.length, c.request.length);
        EXPECT_EQ(result.request.displayOption, c.request.displayOption);
    }
}

// The expected message quotes the text as typed, blanks included.
struct FailureCase {
    std::u16string_view first;
    std::u16string_view second;
    std::u16string_view length;
    const char* message;
};

// Only the first text that fails is named, and a bad text wins over a short length.
TEST(CheckComputeRequest, ReportsTheFirstTextThatDoesNotConvert)
{
    // Blanks alone are not an empty field: "   " gets past the empty check and fails in
    // conversion. A trailing blank fails too, though a leading one is accepted. "x!" with length 3
    // shows conversion coming before the minimum, and 2147483648 is one above the 32-bit range.
    const FailureCase cases[] = {
        {u"abc", u"xyz", u"q", "'abc' is not a valid integer value"},
        {u"1", u"   ", u"4", "'   ' is not a valid integer value"},
        {u"1", u"2 ", u"bad", "'2 ' is not a valid integer value"},
        {u"1", u"2", u"4 ", "'4 ' is not a valid integer value"},
        {u"x!", u"2", u"3", "'x!' is not a valid integer value"},
        {u"1", u"2", u"2147483648", "'2147483648' is not a valid integer value"},
    };
    for (const FailureCase& c : cases) {
        // A call that returns is recorded as a failure and the loop goes on to the next row. An
        // exception of another type is not caught here, so the test framework reports it.
        try {
            engine::CheckComputeRequest(c.first, c.second, c.length, 0);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const engine::ConversionError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

} // namespace
