#include "presentation/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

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

Decimal ToDecimal(double value) {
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

void AppendInteger(std::string& out, std::int64_t value) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

}  // namespace

void AppendGeneralNumberText(std::string& out, double value) {
  if (NonFinite(out, value)) return;
  if (value == 0) {
    out += '0';  // also for -0
    return;
  }
  // Whole numbers below 1E+15 have at most 15 digits and are written as they are.
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    AppendInteger(out, static_cast<std::int64_t>(value));
    return;
  }
  const Decimal d = ToDecimal(value);
  int used = kSignificantDigits;
  while (used > 1 && d.digits[used - 1] == '0')
    --used;
  if (d.negative) out += '-';
  if (d.exponent < -4 || d.exponent >= kSignificantDigits) {
    out += d.digits[0];
    if (used > 1) {
      out += '.';
      out.append(d.digits + 1, static_cast<std::size_t>(used - 1));
    }
    out += 'E';
    out += d.exponent < 0 ? '-' : '+';
    const int magnitude = std::abs(d.exponent);
    if (magnitude < 10) out += '0';
    AppendInteger(out, magnitude);
  } else if (d.exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out.append(d.digits, static_cast<std::size_t>(used));
  } else {
    const int whole = d.exponent + 1;
    out.append(d.digits, static_cast<std::size_t>(whole));
    if (used > whole) {
      out += '.';
      out.append(d.digits + whole, static_cast<std::size_t>(used - whole));
    }
  }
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
