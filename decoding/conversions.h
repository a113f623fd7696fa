#pragma once

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <string>

namespace orvante::decoding {

// Float to whole number, to nearest with ties to even (0.5 -> 0, 2.5 -> 2, -2.5 -> -2).
// nullopt when the result does not fit the target type (or the argument is NaN).
template <std::integral T>
std::optional<T> RoundHalfEven(double value) {
  const double rounded = std::nearbyint(value);  // the default mode rounds ties to even
  if (!(rounded >= static_cast<double>(std::numeric_limits<T>::min()) &&
        rounded <= static_cast<double>(std::numeric_limits<T>::max()))) {
    return std::nullopt;
  }
  return static_cast<T>(rounded);
}

// Calibration curves of the board and battery thermistors: raw count to degrees Celsius.
double BoardTemperature(double raw);
double BatteryTemperature(double raw);

struct DateTime {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;

  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// The date-time `seconds` after 1970-01-01 00:00:00, no zone or leap seconds applied.
// A fractional count is rounded half to even. nullopt outside the years 100 to 9999.
std::optional<DateTime> EpochSecondsToDateTime(double seconds);

// "yyyy-MM-dd HH:mm:ss", the date alone at exactly 00:00:00, empty for nullopt.
std::string DateTimeText(const std::optional<DateTime>& date_time);

// "yyyy-MM-dd HH:mm:ss" always, also at midnight.
std::string FullDateTimeText(const DateTime& date_time);

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
long long DaysFromCivil(int year, int month, int day);
DateTime CivilFromSeconds(long long seconds_since_epoch);

}  // namespace orvante::decoding
