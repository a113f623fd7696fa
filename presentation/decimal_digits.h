#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

// Writers of decimal digits for the number texts, inline so that writers of long lines can
// fold them into their own code.
namespace orvante::presentation::digits {

// 10^0 to 10^19.
inline constexpr auto kPowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t power = 1;
  for (auto& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

// The eight decimal digits of n < 10^8 as characters in one word, the first digit in the
// lowest byte: both halves of four digits, then their pairs, then their digits are split
// side by side in lanes of the word (multiplications by 10486 / 2^20 and 103 / 2^10 divide
// exactly by 100 and by 10 in those ranges).
[[gnu::always_inline]] inline std::uint64_t EightDigits(std::uint32_t n) {
  static_assert(std::endian::native == std::endian::little, "the first digit is the lowest byte");
  std::uint64_t v = n / 10000 | static_cast<std::uint64_t>(n % 10000) << 32;
  std::uint64_t q = (v * 10486) >> 20 & 0x0000007F0000007FULL;
  v = q | (v - q * 100) << 16;
  q = (v * 103) >> 10 & 0x000F000F000F000FULL;
  v = q | (v - q * 10) << 8;
  return v | 0x3030303030303030ULL;
}

// The last count (1 to 8) of the eight digits of n, the first of them in the lowest byte.
[[gnu::always_inline]] inline std::uint64_t LastDigits(int count, std::uint32_t n) {
  return EightDigits(n) >> (8 * (8 - count));
}

// How many of the count digits in word (as LastDigits gives them) are zeros at the end;
// word must hold a digit other than zero.
[[gnu::always_inline]] inline int TrailingZeros(int count, std::uint64_t word) {
  const std::uint64_t zeros = 0x3030303030303030ULL >> (8 * (8 - count));
  return std::countl_zero(word ^ zeros) / 8 - (8 - count);
}

// Writes the last count (1 to 8) of the eight digits of n at out; the eight bytes from out
// on are written.
[[gnu::always_inline]] inline void WriteLastDigits(char* out, int count, std::uint32_t n) {
  const std::uint64_t word = LastDigits(count, n);
  std::memcpy(out, &word, sizeof word);
}

// Writes the decimal digits of n, which has exactly count digits (1 to 16). The eight
// bytes after the last digit may be written too.
inline char* WriteDigits64(char* out, int count, std::uint64_t n) {
  if (count > 8) {
    WriteLastDigits(out, count - 8, static_cast<std::uint32_t>(n / 100000000));
    WriteLastDigits(out + count - 8, 8, static_cast<std::uint32_t>(n % 100000000));
  } else {
    WriteLastDigits(out, count, static_cast<std::uint32_t>(n));
  }
  return out + count;
}

// Decimal digits of n (1 for 0).
[[gnu::always_inline]] inline int DigitCount(std::uint64_t n) {
  // floor(log10(2) * bit width) is the count or one less.
  const int guess = (static_cast<int>(std::bit_width(n)) * 1233) >> 12;
  return guess + (n >= kPowersOfTen[static_cast<std::size_t>(guess)] ? 1 : 0) + (n == 0 ? 1 : 0);
}

// Writes n < 10^16 without leading zeros; the eight bytes after the last digit may be
// written too.
inline char* WriteUnsigned(char* out, std::uint64_t n) {
  return WriteDigits64(out, DigitCount(n), n);
}

// The same for n < 10^8, in one word.
[[gnu::always_inline]] inline char* WriteSmallUnsigned(char* out, std::uint32_t n) {
  const int count = DigitCount(n);
  WriteLastDigits(out, count, n);
  return out + count;
}

}  // namespace orvante::presentation::digits
