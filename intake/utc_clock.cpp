/*
 * Reads the local clock and zone settings and turns readings into UTC. SystemClock takes the time
 * and the zone in force from the C library, and FakeClock hands back a set reading, then steps it.
 * UtcNow turns the local date-time into a count of seconds, subtracts the zone offset and converts
 * back, so day, month and year changes come from the arithmetic. UtcStamp formats that result
 * together with the truncated milliseconds of the same reading.
 */
#include "intake/utc_clock.h"

#include <cstdio>
#include <ctime>

namespace orvante::intake {

using decoding::DateTime;

namespace {

// Seconds counted from the day origin of DaysFromCivil; for example 12:34:56 adds 45296 to the
// day's start.
long long SecondsOf(const DateTime& t) {
  return decoding::DaysFromCivil(t.year, t.month, t.day) * 86400LL + t.hour * 3600LL +
         t.minute * 60LL + t.second;
}

}  // namespace

ClockReading SystemClock::Read() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tzset();  // zone settings are read afresh for every reading
  tm local{};
  localtime_r(&now.tv_sec, &local);

  ClockReading reading;
  reading.local = DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                           local.tm_hour,        local.tm_min,     local.tm_sec};
  reading.nanosecond = static_cast<int>(now.tv_nsec);
  // The C library gives the offset in force; split it as bias plus a daylight bias
  // against the zone's standard offset (the global `timezone`, seconds west of UTC).
  const int offset_minutes = static_cast<int>(local.tm_gmtoff / 60);
  if (local.tm_isdst > 0) {
    // Example for UTC+1 in summer: offset 120 and timezone −3600 give Bias −60 and DaylightBias
    // −60, and ZoneOffsetMinutes then gives −(−60 − 60) = 120.
    reading.zone.Bias = static_cast<int>(timezone / 60);
    reading.zone.DaylightBias = -offset_minutes - reading.zone.Bias;
    reading.zone.State = TimeZoneInformation::kDaylight;
  } else {
    // In standard time the whole offset goes into Bias with StandardBias left at 0. State 1 or 0
    // both count as standard time in ZoneOffsetMinutes.
    reading.zone.Bias = -offset_minutes;
    reading.zone.State = daylight != 0 ? 1 : 0;
  }
  return reading;
}

ClockReading FakeClock::Read() {
  // Copied before stepping, so each Read returns the value as it was before that call.
  const ClockReading now = reading;
  const std::int64_t nanoseconds = reading.nanosecond + step_nanoseconds;
  // Whole seconds carry into the date-time: 999,000,000 + 1,000,000 ns adds 1 s and leaves
  // nanosecond 0.
  const long long seconds = SecondsOf(reading.local) + nanoseconds / 1'000'000'000;
  reading.local = decoding::CivilFromSeconds(seconds);
  reading.nanosecond = static_cast<int>(nanoseconds % 1'000'000'000);
  return now;
}

std::int16_t ZoneOffsetMinutes(const TimeZoneInformation& zone) {
  const int bias = zone.State == TimeZoneInformation::kDaylight ? zone.Bias + zone.DaylightBias
                                                                : zone.Bias + zone.StandardBias;
  return static_cast<std::int16_t>(-bias);
}

DateTime UtcNow(const ClockReading& reading) {
  // The offset is subtracted in whole seconds, so a local time crossing midnight moves the date as
  // well.
  return decoding::CivilFromSeconds(SecondsOf(reading.local) -
                                    ZoneOffsetMinutes(reading.zone) * 60LL);
}

DateTime UtcNow(Clock& clock) {
  return UtcNow(clock.Read());
}

std::string UtcStamp(const ClockReading& reading) {
  const DateTime t = UtcNow(reading);
  char text[96];
  // Integer division truncates, so 999,999,999 ns shows as 999 and never rounds up to the next
  // second.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, reading.nanosecond / 1'000'000);
  return text;
}

std::string UtcStamp(Clock& clock) {
  return UtcStamp(clock.Read());
}

}  // namespace orvante::intake
