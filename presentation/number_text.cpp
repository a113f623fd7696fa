#include "presentation/number_text.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "presentation/decimal_digits.h"

namespace orvante::presentation {
namespace {

constexpr int kSignificantDigits = 15;

// The value rounded to 15 significant digits: digits d1..d15 (trailing zeros kept) and
// the decimal exponent of d1, so that |value| = d1.d2...d15 * 10^exponent.
struct Decimal {
  bool negative = false;
  char digits[kSignificantDigits] = {};
  int exponent = 0;
};

// Correctly rounded to 15 digits by to_chars with a precision: exact, but several times
// slower than the integer arithmetic below.
Decimal ToDecimalExact(double value) {
  char text[40];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value,
                                       std::chars_format::scientific, kSignificantDigits - 1);
  (void)ec;  // 40 characters always suffice for 15 digits
  Decimal decimal;
  const char* p = text;
  if (*p == '-') {
    decimal.negative = true;
    ++p;
  }
  int n = 0;
  for (; p < end && *p != 'e'; ++p) {
    if (*p != '.') decimal.digits[n++] = *p;
  }
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, decimal.exponent);
  return decimal;
}

__extension__ using Uint128 = unsigned __int128;

// 10^0 to 10^22: times a 53-bit significand, each stays below 2^127.
constexpr auto kPowersOfTen = [] {
  std::array<Uint128, 23> powers{};
  Uint128 power = 1;
  for (auto& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

// Writes the count lowest decimal digits of n, leading zeros included.
void WriteDigits(char* out, int count, std::uint32_t n) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  int i = count;
  for (; i >= 2; i -= 2) {
    const std::uint32_t pair = n % 100;
    n /= 100;
    out[i - 2] = kPairs[2 * pair];
    out[i - 1] = kPairs[2 * pair + 1];
  }
  if (i == 1) out[0] = static_cast<char>('0' + n);
}

constexpr std::uint64_t kFifteenDigits = 1000000000000000;  // 10^15

// |value| rounded to 15 significant digits: digits from 10^14 to 10^15 - 1 and the decimal
// exponent of the first, so that |value| = digits * 10^(exponent - 14).
struct Rounded {
  std::uint64_t digits = 0;
  int exponent = 0;
};

// The rounding in exact integer arithmetic for 1E-7 <= |value| < 1E+15, the range of
// nearly every telemetry value: value = significand * 2^-shift, and the 15 digits are
// significand * 10^(14 - exponent) / 2^shift, rounded half to even as to_chars rounds.
Rounded RoundTo15Digits(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t significand =
      (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int shift = 1075 - biased;  // 3 to 76 in this range
  // floor(log10(2) * binary exponent); floor(log10(magnitude)) is this or one more.
  int exponent = ((biased - 1023) * 78913) >> 18;
  const auto digits_at = [&](int e, Uint128& rest) {
    const Uint128 product = significand * kPowersOfTen[static_cast<std::size_t>(14 - e)];
    rest = product & ((Uint128{1} << shift) - 1);
    return static_cast<std::uint64_t>(product >> shift);
  };
  Uint128 rest = 0;
  std::uint64_t digits = digits_at(exponent, rest);
  if (digits >= kFifteenDigits) digits = digits_at(++exponent, rest);
  const Uint128 half = Uint128{1} << (shift - 1);
  if (rest > half || (rest == half && (digits & 1) != 0)) ++digits;
  if (digits == kFifteenDigits) {
    digits /= 10;
    ++exponent;
  }
  return {digits, exponent};
}

bool InFastRange(double magnitude) {
  return magnitude >= 1e-7 && magnitude < 1e15;
}

Decimal ToDecimal(double value) {
  if (!InFastRange(std::fabs(value))) return ToDecimalExact(value);
  const Rounded rounded = RoundTo15Digits(value);
  Decimal decimal;
  decimal.negative = value < 0;
  decimal.exponent = rounded.exponent;
  // Two halves of 7 and 8 digits, two digits per step: short chains of divisions.
  WriteDigits(decimal.digits, 7, static_cast<std::uint32_t>(rounded.digits / 100000000));
  WriteDigits(decimal.digits + 7, 8, static_cast<std::uint32_t>(rounded.digits % 100000000));
  return decimal;
}

// "E+15", "E-05": the exponent of scientific form, at least two digits.
char* WriteExponent(char* p, int exponent) {
  *p++ = 'E';
  *p++ = exponent < 0 ? '-' : '+';
  const int magnitude = std::abs(exponent);
  if (magnitude < 10) *p++ = '0';
  return std::to_chars(p, p + 3, magnitude).ptr;
}

// The general text of a rounded value, written straight from its digits with copies of a
// fixed size: of the room of kGeneralNumberTextMax characters, at most all are written.
char* WriteRounded(char* p, bool negative, Rounded rounded) {
  // The 15 digits, seven and eight; the copies below read up to 32 bytes.
  const auto high = static_cast<std::uint32_t>(rounded.digits / 100000000);
  const auto low = static_cast<std::uint32_t>(rounded.digits % 100000000);
  const std::uint64_t high_word = digits::LastDigits(7, high);
  const std::uint64_t low_word = digits::EightDigits(low);
  char text[32] = {};
  std::memcpy(text, &high_word, sizeof high_word);
  std::memcpy(text + 7, &low_word, sizeof low_word);
  // Without trailing zeros; the first digit is never zero.
  const int used = low != 0 ? kSignificantDigits - digits::TrailingZeros(8, low_word)
                            : 7 - digits::TrailingZeros(7, high_word);
  *p = '-';
  p += negative ? 1 : 0;
  const int exponent = rounded.exponent;
  if (exponent < -4 || exponent >= kSignificantDigits) {
    // The first digit, then the others behind a point.
    p[0] = text[0];
    p[1] = '.';
    std::memcpy(p + 2, text + 1, 16);
    p += used > 1 ? used + 1 : 1;
    return WriteExponent(p, exponent);
  }
  if (exponent < 0) {
    std::memcpy(p, "0.000000", 8);
    p += 1 - exponent;
    std::memcpy(p, text, 16);
    return p + used;
  }
  // The digits after the point, if any, move one place on. Digits beyond the used ones
  // are zeros, so a whole number's last zeros come with its digits.
  const int whole = exponent + 1;
  std::memcpy(p, text, 16);
  if (used <= whole) return p + whole;
  p[whole] = '.';
  std::memcpy(p + whole + 1, text + whole, 16);
  return p + used + 1;
}

bool NonFinite(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
  } else if (std::isinf(value)) {
    out += value < 0 ? "-Infinity" : "Infinity";
  } else {
    return false;
  }
  return true;
}

char* WriteNonFinite(char* out, double value) {
  const std::string_view text = std::isnan(value) ? "NaN" : value < 0 ? "-Infinity" : "Infinity";
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

}  // namespace

char* WriteGeneralNumberText(char* out, double value) {
  // Whole numbers below 1E+15 have at most 15 digits and are written as they are; -0 is 0.
  if (std::fabs(value) < 1e15) {
    const auto whole = static_cast<std::int64_t>(value);
    if (static_cast<double>(whole) == value) {
      return WriteWholeNumberText(out, whole);
    }
  } else if (!std::isfinite(value)) {
    return WriteNonFinite(out, value);
  }
  if (InFastRange(std::fabs(value))) return WriteRounded(out, value < 0, RoundTo15Digits(value));
  const Decimal d = ToDecimalExact(value);
  int used = kSignificantDigits;
  while (used > 1 && d.digits[used - 1] == '0')
    --used;
  char* p = out;
  const auto copy = [&p](const char* digits, int count) {
    std::memcpy(p, digits, static_cast<std::size_t>(count));
    p += count;
  };
  if (d.negative) *p++ = '-';
  if (d.exponent < -4 || d.exponent >= kSignificantDigits) {
    *p++ = d.digits[0];
    if (used > 1) {
      *p++ = '.';
      copy(d.digits + 1, used - 1);
    }
    p = WriteExponent(p, d.exponent);
  } else if (d.exponent < 0) {
    *p++ = '0';
    *p++ = '.';
    for (int i = d.exponent; i < -1; ++i)
      *p++ = '0';
    copy(d.digits, used);
  } else {
    const int whole = d.exponent + 1;
    copy(d.digits, whole);
    if (used > whole) {
      *p++ = '.';
      copy(d.digits + whole, used - whole);
    }
  }
  return p;
}

char* WriteWholeNumberText(char* out, std::int64_t value) {
  if (value >= 0 && value < 10) {
    *out = static_cast<char>('0' + value);
    return out + 1;
  }
  auto magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0 - magnitude;
  }
  return digits::WriteUnsigned(out, magnitude);
}

void AppendGeneralNumberText(std::string& out, double value) {
  char text[kGeneralNumberTextMax];
  out.append(text, WriteGeneralNumberText(text, value));
}

std::string GeneralNumberText(double value) {
  std::string out;
  AppendGeneralNumberText(out, value);
  return out;
}

std::string TwoDecimalText(double value) {
  std::string out;
  if (NonFinite(out, value)) return out;
  if (value == 0) return "0.00";
  const Decimal d = ToDecimal(value);
  // Digit positions: digits[i] has the weight 10^(exponent - i). Keep those down to 10^-2.
  const int kept = d.exponent + 3;
  if (kept < 0) return "0.00";
  // Integer of all kept digits, then round on the first dropped one (half away from zero).
  std::string units;  // decimal digits of round(|value| * 100)
  for (int i = 0; i < kept; ++i)
    units += i < kSignificantDigits ? d.digits[i] : '0';
  const bool round_up = kept < kSignificantDigits && d.digits[kept] >= '5';
  if (round_up) {
    int i = static_cast<int>(units.size()) - 1;
    for (; i >= 0 && units[static_cast<std::size_t>(i)] == '9'; --i) {
      units[static_cast<std::size_t>(i)] = '0';
    }
    if (i >= 0) {
      ++units[static_cast<std::size_t>(i)];
    } else {
      units.insert(units.begin(), '1');
    }
  }
  const auto first_nonzero = units.find_first_not_of('0');
  if (first_nonzero == std::string::npos) return "0.00";
  units.erase(0, first_nonzero);
  if (units.size() < 3) units.insert(0, 3 - units.size(), '0');
  if (d.negative) out += '-';
  out.append(units, 0, units.size() - 2);
  out += '.';
  out.append(units, units.size() - 2, 2);
  return out;
}

}  // namespace orvante::presentation
