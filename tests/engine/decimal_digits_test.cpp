#include "decimal_digits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace {

using engine_internal::DecimalDigitCount;

std::u16string Padded8(std::uint32_t value)
{
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08u", value);
    return std::u16string(digits, digits + 8);
}

// Every four-digit group a lane can see: v = x * 10001 puts x in both halves.
// Plus random values across the whole range.
template <typename Store>
void ExpectEightDigits(Store store, const char* name)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> any(0, 99999999);
    for (std::uint32_t i = 0; i < 20000; ++i) {
        const std::uint32_t value = i < 10000 ? i * 10001u : any(random);
        char16_t out[8];
        store(out, value);
        ASSERT_EQ(std::u16string(out, out + 8), Padded8(value)) << name << " " << value;
    }
}

TEST(DecimalDigits, EightDigitBlocks)
{
    ExpectEightDigits(engine_internal::StoreEightDigitsPortable, "portable");
#if defined(__SSE2__)
    ExpectEightDigits(engine_internal::StoreEightDigitsSse2, "sse2");
#endif
}

TEST(DecimalDigits, CountAtEveryPowerOfTen)
{
    std::uint64_t power = 1;
    for (std::uint32_t digits = 1; digits <= 10; ++digits, power *= 10) {
        EXPECT_EQ(DecimalDigitCount(static_cast<std::uint32_t>(power)), digits);
        if (digits > 1) {
            EXPECT_EQ(DecimalDigitCount(static_cast<std::uint32_t>(power - 1)), digits - 1);
        }
    }
    EXPECT_EQ(DecimalDigitCount(0), 1u);
    EXPECT_EQ(DecimalDigitCount(4294967295u), 10u);
}

} // namespace
