#pragma once

// Decimal writing of 32-bit magnitudes into UTF-16, shared by the length count and the
// text builder so that both agree to the character.

#include <bit>
#include <cstdint>
#include <cstring>

namespace engine_internal {

// 1 to 10: the number of decimal digits of `value` (zero has one).
inline int DecimalDigitCount(std::uint32_t value) noexcept {
  static constexpr std::uint32_t kPowers[10] = {1u,       10u,       100u,       1000u,      10000u,
                                                100000u,  1000000u,  10000000u,  100000000u, 1000000000u};
  // bit_width * log10(2) gives the count or one less; one comparison settles it.
  const int guess = static_cast<int>((std::bit_width(value | 1u) * 1233u) >> 12);
  return guess + ((value | 1u) >= kPowers[guess] ? 1 : 0);
}

// Magnitude of a term as unsigned, so that -2147483648 has one.
inline std::uint32_t Magnitude(std::int32_t term) noexcept {
  const auto bits = static_cast<std::uint32_t>(term);
  return term < 0 ? 0u - bits : bits;
}

// Four decimal digits (leading zeros kept) of `value` < 10000 as four UTF-16 code units
// packed into 64 bits in memory order. Both digit pairs are split in one multiply:
// (x * 103) >> 10 equals x / 10 for every x below 100.
inline std::uint64_t FourDigitUnits(std::uint32_t value) noexcept {
  const std::uint64_t pairs = (value / 100u) | (static_cast<std::uint64_t>(value % 100u) << 32);
  const std::uint64_t tens = ((pairs * 103u) >> 10) & 0x0000000F0000000Full;
  const std::uint64_t units = pairs - tens * 10u;
  return (tens | (units << 16)) + 0x0030003000300030ull;
}

inline void StoreUnits(char16_t* at, std::uint64_t units) noexcept {
  // The packed order above is the memory order of a little-endian store.
  static_assert(std::endian::native == std::endian::little, "digit packing assumes little endian");
  std::memcpy(at, &units, sizeof units);
}

// Writes the decimal digits of `value` so that they end just before `end` and returns the
// first digit. Stores whole digit blocks, so it may write anywhere in the 10 units before
// `end`: what lies below the returned position is scratch that the caller must own.
inline char16_t* WriteDigitsBefore(char16_t* end, std::uint32_t value) noexcept {
  const int count = DecimalDigitCount(value);
  std::uint32_t low8 = value;
  if (value >= 100000000u) {
    const std::uint32_t high = value / 100000000u;  // 1 to 42
    low8 = value - high * 100000000u;
    // Two units for the top digits, "0h" when there is only one: the zero is scratch.
    const char16_t top[2] = {static_cast<char16_t>(u'0' + high / 10u), static_cast<char16_t>(u'0' + high % 10u)};
    std::memcpy(end - 10, top, sizeof top);
  }
  StoreUnits(end - 8, FourDigitUnits(low8 / 10000u));
  StoreUnits(end - 4, FourDigitUnits(low8 % 10000u));
  return end - count;
}

}  // namespace engine_internal
