#pragma once

// Decimal writing of 32-bit magnitudes, shared by the length count and the text writers so
// that all agree to the character: into UTF-16 for the pane, into bytes (ASCII) for files
// and pipes. Most terms of a long sequence have wrapped to nine or ten digits, so that case
// is the one made fast.

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

// 1 to 10: the number of decimal digits of `value` (zero has one). Written as a sum of
// comparisons so that the counting loop over all terms vectorises.
inline std::uint32_t DecimalDigitCount(std::uint32_t value) noexcept
{
    return 1u + (value >= 10u) + (value >= 100u) + (value >= 1000u) + (value >= 10000u) + (value >= 100000u)
         + (value >= 1000000u) + (value >= 10000000u) + (value >= 100000000u) + (value >= 1000000000u);
}

// Magnitude of a term as unsigned, so that -2147483648 has one.
inline std::uint32_t Magnitude(std::int32_t term) noexcept
{
    const auto bits = static_cast<std::uint32_t>(term);
    return term < 0 ? 0u - bits : bits;
}

static_assert(std::endian::native == std::endian::little, "digit packing assumes little endian");

// Four decimal digits (leading zeros kept) of `value` < 10000 as four UTF-16 units packed
// in memory order. Both digit pairs are split with one multiply: (x * 103) >> 10 is x / 10
// for every x below 100.
inline std::uint64_t FourDigitUnits(std::uint32_t value) noexcept
{
    const std::uint64_t pairs = (value / 100u) | (static_cast<std::uint64_t>(value % 100u) << 32);
    const std::uint64_t tens = ((pairs * 103u) >> 10) & 0x0000000F0000000Full;
    const std::uint64_t units = pairs - tens * 10u;
    return (tens | (units << 16)) + 0x0030003000300030ull;
}

// The same as four bytes: 16-bit lanes in a 32-bit word, split the same way.
inline std::uint32_t FourDigitBytes(std::uint32_t value) noexcept
{
    const std::uint32_t pairs = (value / 100u) | ((value % 100u) << 16);
    const std::uint32_t tens = ((pairs * 103u) >> 10) & 0x000F000Fu;
    const std::uint32_t units = pairs - tens * 10u;
    return (tens | (units << 8)) + 0x30303030u;
}

// The unit types digits are written in: UTF-16 and bytes.
template <typename Unit>
concept DigitUnit = std::same_as<Unit, char16_t> || std::same_as<Unit, char>;

// Eight decimal digits (leading zeros kept) of `value` < 10^8 into out[0..7], portably.
template <DigitUnit Unit>
inline void StoreEightDigitsPortable(Unit* out, std::uint32_t value) noexcept
{
    if constexpr (sizeof(Unit) == 2) {
        const std::uint64_t high = FourDigitUnits(value / 10000u);
        const std::uint64_t low = FourDigitUnits(value % 10000u);
        std::memcpy(out, &high, sizeof high);
        std::memcpy(out + 4, &low, sizeof low);
    } else {
        const std::uint32_t high = FourDigitBytes(value / 10000u);
        const std::uint32_t low = FourDigitBytes(value % 10000u);
        std::memcpy(out, &high, sizeof high);
        std::memcpy(out + 4, &low, sizeof low);
    }
}

#if defined(__SSE2__)
constexpr short Lane(std::uint16_t value) noexcept
{
    return static_cast<short>(value);
}

// The same with one 16-bit lane per digit: each half of the register holds x = four
// digits and divides it by 1000, 100, 10 and 1 at once (4x times a reciprocal, then a
// per-lane power of two as the shift), and the digit is q - 10 * (q of the lane before).
// Bytes are the same lanes packed to eight bits.
template <DigitUnit Unit>
inline void StoreEightDigitsSse2(Unit* out, std::uint32_t value) noexcept
{
    const std::uint32_t high = value / 10000u;
    const std::uint32_t low = value % 10000u;
    __m128i x = _mm_cvtsi32_si128(static_cast<int>(high | (low << 16)));
    x = _mm_unpacklo_epi16(x, x); // high, high, low, low
    x = _mm_unpacklo_epi32(x, x); // high x4, low x4
    x = _mm_slli_epi16(x, 2);
    // Checked for every x below 10000: ((4x * m) >> 16) >> r == x / d with
    // (d, m, r) = (1000, 33555, 11), (100, 41944, 8), (10, 26215, 4), (1, 32768, 1).
    const __m128i reciprocals = _mm_setr_epi16(Lane(33555), Lane(41944), Lane(26215), Lane(32768), //
        Lane(33555), Lane(41944), Lane(26215), Lane(32768));
    const __m128i shifts = _mm_setr_epi16(Lane(1 << 5), Lane(1 << 8), Lane(1 << 12), Lane(1 << 15), //
        Lane(1 << 5), Lane(1 << 8), Lane(1 << 12), Lane(1 << 15));
    const __m128i quotients = _mm_mulhi_epu16(_mm_mulhi_epu16(x, reciprocals), shifts);
    const __m128i tensBefore = _mm_slli_epi64(_mm_mullo_epi16(quotients, _mm_set1_epi16(10)), 16);
    const __m128i units = _mm_add_epi16(_mm_sub_epi16(quotients, tensBefore), _mm_set1_epi16(Lane(u'0')));
    if constexpr (sizeof(Unit) == 2)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), units);
    else
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
}
#endif

template <DigitUnit Unit>
inline void StoreEightDigits(Unit* out, std::uint32_t value) noexcept
{
#if defined(__SSE2__)
    StoreEightDigitsSse2(out, value);
#else
    StoreEightDigitsPortable(out, value);
#endif
}

// "00" to "42" as two UTF-16 units and as two bytes each: the digits above the lowest eight
// of a 32-bit value.
struct TopDigitPairs {
    std::uint32_t units[43];
    std::uint16_t bytes[43];
};
constexpr TopDigitPairs MakeTopDigitPairs()
{
    TopDigitPairs pairs {};
    for (std::uint32_t i = 0; i < 43; ++i) {
        pairs.units[i] = (u'0' + i / 10) | ((u'0' + i % 10) << 16);
        pairs.bytes[i] = static_cast<std::uint16_t>(('0' + i / 10) | (('0' + i % 10) << 8));
    }
    return pairs;
}
inline constexpr TopDigitPairs TopDigitPairs = MakeTopDigitPairs();

// Writes the decimal digits of `value` so that they end just before `end` and returns the
// first digit. Stores whole digit blocks, so it may write anywhere in the 10 units before
// `end`: what lies below the returned position is scratch that the caller must own.
template <DigitUnit Unit>
inline Unit* WriteDigitsBefore(Unit* end, std::uint32_t value) noexcept
{
    if (value >= 100000000u) {
        const std::uint32_t top = value / 100000000u; // 1 to 42
        StoreEightDigits(end - 8, value - top * 100000000u);
        // "0d" when one digit
        if constexpr (sizeof(Unit) == 2)
            std::memcpy(end - 10, &TopDigitPairs.units[top], sizeof(std::uint32_t));
        else
            std::memcpy(end - 10, &TopDigitPairs.bytes[top], sizeof(std::uint16_t));
        return end - 9 - (top >= 10u ? 1 : 0);
    }
    StoreEightDigits(end - 8, value);
    return end - DecimalDigitCount(value);
}

} // namespace engine
