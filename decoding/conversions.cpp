/*
 * Turns raw thermistor counts into degrees Celsius with two fourth-degree polynomials, and turns
 * seconds since 1970-01-01 into a calendar date-time and its text. EpochSecondsToDateTime rounds
 * the count half to even, rejects anything outside the years 100 to 9999, and passes the whole
 * seconds to CivilFromSeconds. DateTimeText formats through FullDateTimeText and cuts the time off
 * at exact midnight. DaysFromCivil is the inverse of the date part of CivilFromSeconds.
 */
#include "decoding/conversions.h"

namespace orvante::decoding {
namespace {

// Range of dates that the conversions accept: 0100-01-01 00:00:00 to 9999-12-31 23:59:59.
constexpr long long kFirstSecond = -59011459200LL;
// Both bounds keep every year within the four digits that FullDateTimeText writes.
constexpr long long kLastSecond = 253402300799LL;

}  // namespace

double BoardTemperature(double raw) {
  return 91.394 - 0.0894932 * raw + 3.55e-5 * std::pow(raw, 2) - 6.26e-9 * std::pow(raw, 3) +
         1.89e-13 * std::pow(raw, 4);
}

double BatteryTemperature(double raw) {
  return -259.74 + 1.471182747 * raw + 3.59e-4 * std::pow(raw, 2) + 8.77e-8 * std::pow(raw, 3) +
         2.14e-11 * std::pow(raw, 4);
}

// Counts years from March so the leap day falls last in the year, then splits them into 400-year
// eras of 146097 days. For 1970-01-01: y = 1969, era = 4, year_of_era = 369, day_of_year = 306,
// day_of_era = 135080, and 4 * 146097 + 135080 - 719468 = 0.
long long DaysFromCivil(int year, int month, int day) {
  const long long y = month <= 2 ? year - 1 : year;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long year_of_era = y - era * 400;
  const long long day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const long long day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

DateTime CivilFromSeconds(long long seconds_since_epoch) {
  // Floor division for negative counts: -1 gives days = -1 and second_of_day = 86399, which is
  // 1969-12-31 23:59:59.
  long long days = seconds_since_epoch / 86400;
  long long second_of_day = seconds_since_epoch % 86400;
  if (second_of_day < 0) {
    second_of_day += 86400;
    --days;
  }
  const long long z = days + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long day_of_era = z - era * 146097;
  const long long year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const long long day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const long long mp = (5 * day_of_year + 2) / 153;
  const long long day = day_of_year - (153 * mp + 2) / 5 + 1;
  // mp counts months from March, so 10 and 11 are January and February, and the next line moves
  // those two into the following year.
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  const long long year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return DateTime{static_cast<int>(year),
                  static_cast<int>(month),
                  static_cast<int>(day),
                  static_cast<int>(second_of_day / 3600),
                  static_cast<int>(second_of_day / 60 % 60),
                  static_cast<int>(second_of_day % 60)};
}

std::optional<DateTime> EpochSecondsToDateTime(double seconds) {
  const auto whole = RoundHalfEven<long long>(seconds);
  if (!whole || *whole < kFirstSecond || *whole > kLastSecond) return std::nullopt;
  return CivilFromSeconds(*whole);
}

std::string FullDateTimeText(const DateTime& t) {
  // Written digit by digit: this runs for every decoded frame.
  char text[19] = {'0', '0', '0', '0', '-', '0', '0', '-', '0', '0',
                   ' ', '0', '0', ':', '0', '0', ':', '0', '0'};
  const auto put = [&text](int at, int width, int number) {
    for (int i = at + width - 1; i >= at; --i, number /= 10) {
      text[i] = static_cast<char>('0' + number % 10);
    }
  };
  put(0, 4, t.year);
  put(5, 2, t.month);
  put(8, 2, t.day);
  put(11, 2, t.hour);
  put(14, 2, t.minute);
  put(17, 2, t.second);
  // text has no terminator, so the length is passed explicitly.
  return std::string(text, sizeof text);
}

std::string DateTimeText(const std::optional<DateTime>& date_time) {
  if (!date_time) return {};
  std::string text = FullDateTimeText(*date_time);
  if (date_time->hour == 0 && date_time->minute == 0 && date_time->second == 0) text.resize(10);
  return text;
}

}  // namespace orvante::decoding
