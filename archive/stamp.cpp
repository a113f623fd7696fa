/*
 * Turns receive-time text into the 23-character kept form and checks it. NormaliseStampInto picks
 * a rewrite by length and suffix, then IsStamp checks the separators, the digits and the calendar
 * ranges, and the result is cleared when they fail. ParseTimeBound pads a typed bound with zero
 * fields up to the same form and checks it the same way.
 */
#include "archive/stamp.h"

namespace orvante::archive {
namespace {

// Reads count decimal digits from first into value and fails at the first non-digit; callers must
// have checked that text reaches first + count.
bool Digits(std::string_view text, std::size_t first, std::size_t count, int& value) {
  value = 0;
  for (std::size_t k = first; k < first + count; ++k) {
    const char c = text[k];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Checks "yyyy-MM-dd HH:mm:ss.fff" with a real date and time.
bool IsStamp(std::string_view text) {
  if (text.size() != kStampLength) return false;
  if (text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':' ||
      text[19] != '.') {
    return false;
  }
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
  if (!Digits(text, 0, 4, year) || !Digits(text, 5, 2, month) || !Digits(text, 8, 2, day) ||
      !Digits(text, 11, 2, hour) || !Digits(text, 14, 2, minute) || !Digits(text, 17, 2, second) ||
      !Digits(text, 20, 3, millisecond)) {
    return false;
  }
  static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Month is checked before it indexes the table. Example: 2024-02-29 gives days 29 and passes,
  // while 2023-02-29 gives 28 and fails.
  if (month < 1 || month > 12 || day < 1) return false;
  const int days = kDaysInMonth[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
  return day <= days && hour < 24 && minute < 60 && second < 60;
}

}  // namespace

std::string NormaliseStamp(std::string_view stamp) {
  std::string kept;
  NormaliseStampInto(stamp, kept);
  return kept;
}

void NormaliseStampInto(std::string_view stamp, std::string& kept) {
  if (stamp.size() == kStampLength + 4 && stamp.ends_with(" UTC")) {
    kept.assign(stamp.substr(0, kStampLength));
  } else if (stamp.size() == 19) {
    // A SatNOGS time such as "2022-02-18 10:00:03" becomes "2022-02-18 10:00:03.000".
    kept.assign(stamp).append(".000");
  } else {
    kept.assign(stamp);
  }
  if (!IsStamp(kept)) kept.clear();
}

std::optional<std::string> ParseTimeBound(std::string_view text) {
  static constexpr std::string_view kZero = "0000-00-00 00:00:00.000";
  if (text.size() != 10 && text.size() != 16 && text.size() != 19 && text.size() != kStampLength) {
    return std::nullopt;
  }
  std::string bound(text);
  if (bound.size() > 10 && bound[10] == 'T') bound[10] = ' ';
  // The missing parts of the time are zero: "2022-02-18" is midnight at its start.
  if (bound.size() == 10) bound.push_back(' ');
  // Appends the tail of kZero that starts at the bound's length. "2022-02-18 10:00" (16
  // characters) gains ":00.000", a date-only bound (11 characters after the space) gains
  // "00:00:00.000", and a full stamp gains nothing.
  bound.append(kZero.substr(bound.size()));
  if (!IsStamp(bound)) return std::nullopt;
  return bound;
}

}  // namespace orvante::archive
