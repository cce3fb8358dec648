/*
 * Compares the engine's hand-written decimal conversion with snprintf, for both char and UTF-16
 * output. Fixed-width blocks of eight digits, whole numbers without leading zeros and the digit
 * count are tested separately. The random values come from fixed seeds, so a failure shows up
 * again on the next run.
 */
#include "engine/decimal_digits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace {

using engine::DecimalDigitCount;

template <typename Unit>
std::basic_string<Unit> Decimal(const char* format, std::uint32_t value)
{
    // A 32-bit value has at most 10 digits, so 16 leaves room for the terminator, which the
    // returned size does not count.
    char digits[16];
    const int size = std::snprintf(digits, sizeof digits, format, value);
    return std::basic_string<Unit>(digits, digits + size);
}

// Every four-digit group a lane can see: v = x * 10001 puts x in both halves.
// Plus random values across the whole range.
template <typename Unit, typename Store>
void ExpectEightDigits(Store store, const char* name)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> any(0, 99999999);
    for (std::uint32_t i = 0; i < 20000; ++i) {
        // For example, 1234 * 10001 = 12341234, and the last one, 9999 * 10001 = 99999999, still
        // fits eight digits.
        const std::uint32_t value = i < 10000 ? i * 10001u : any(random);
        Unit out[8];
        store(out, value);
        ASSERT_EQ(std::basic_string<Unit>(out, out + 8), Decimal<Unit>("%08u", value)) << name << " " << value;
    }
}

TEST(DecimalDigits, EightDigitBlocks)
{
    ExpectEightDigits<char16_t>(engine::StoreEightDigitsPortable<char16_t>, "portable UTF-16");
    ExpectEightDigits<char>(engine::StoreEightDigitsPortable<char>, "portable bytes");
#if defined(__SSE2__)
    ExpectEightDigits<char16_t>(engine::StoreEightDigitsSse2<char16_t>, "sse2 UTF-16");
    ExpectEightDigits<char>(engine::StoreEightDigitsSse2<char>, "sse2 bytes");
#endif
}

// Whole numbers of every length, the top pairs "1" to "42" included, in both unit types.
template <typename Unit>
void ExpectWholeNumbers()
{
    std::mt19937 random(11);
    std::uniform_int_distribution<std::uint32_t> any;
    for (std::uint32_t i = 0; i < 20000; ++i) {
        // Odd i gives the top of its hundred million and even i the bottom: 41 gives 4199999999
        // and 42 gives 4200000000. 43 would pass 4294967295 and wrap, hence the bound. From 43 to
        // 99 the value is i itself.
        const std::uint32_t value = i < 43 ? i * 100000000u + 99999999u * (i % 2) : i < 100 ? i : any(random);
        Unit out[16];
        // The digits end just before out + 16 and the returned pointer marks the first one, so the
        // length follows from the two.
        Unit* const start = engine::WriteDigitsBefore(out + 16, value);
        ASSERT_EQ(std::basic_string<Unit>(start, out + 16), Decimal<Unit>("%u", value)) << value;
    }
}

TEST(DecimalDigits, WholeNumbers)
{
    ExpectWholeNumbers<char16_t>();
    ExpectWholeNumbers<char>();
}

TEST(DecimalDigits, CountAtEveryPowerOfTen)
{
    // 64 bits, because the last step of the loop raises it to 10^10, beyond 32 bits.
    std::uint64_t power = 1;
    for (std::uint32_t digits = 1; digits <= 10; ++digits, power *= 10) {
        EXPECT_EQ(engine::DecimalDigitCount(static_cast<std::uint32_t>(power)), digits);
        // At one digit, power - 1 is 0, which counts as one digit and not none; it is checked on
        // its own below.
        if (digits > 1) {
            EXPECT_EQ(engine::DecimalDigitCount(static_cast<std::uint32_t>(power - 1)), digits - 1);
        }
    }
    EXPECT_EQ(engine::DecimalDigitCount(0), 1u);
    EXPECT_EQ(engine::DecimalDigitCount(4294967295u), 10u);
}

} // namespace
