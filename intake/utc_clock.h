#pragma once

#include <cstdint>
#include <string>

#include "decoding/conversions.h"

namespace orvante::intake {

// The zone settings in force, in whole minutes with the sign convention
// UTC = local time + bias.
struct TimeZoneInformation {
  static constexpr int kDaylight = 2;  // State when daylight saving time is in force

  int Bias = 0;
  int StandardBias = 0;
  int DaylightBias = 0;
  // kDaylight, or any other value for standard time or a zone without daylight saving.
  int State = 0;
};

// One reading of the local clock together with the zone settings in force at that moment.
struct ClockReading {
  decoding::DateTime local;
  int nanosecond = 0;  // 0 to 999,999,999 within the local second
  TimeZoneInformation zone;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockReading Read() = 0;
};

// The computer's clock and zone, through the C library.
class SystemClock : public Clock {
 public:
  ClockReading Read() override;
};

// A clock that gives what a test sets; each Read() then moves it on by step_nanoseconds.
class FakeClock : public Clock {
 public:
  explicit FakeClock(ClockReading start = {}) : reading(start) {}
  ClockReading Read() override;

  ClockReading reading;
  std::int64_t step_nanoseconds = 0;
};

// Minutes by which local time is ahead of UTC: -(Bias + DaylightBias) in daylight saving
// time, -(Bias + StandardBias) otherwise.
std::int16_t ZoneOffsetMinutes(const TimeZoneInformation& zone);

// The UTC date-time of a reading, to the whole second.
decoding::DateTime UtcNow(const ClockReading& reading);
decoding::DateTime UtcNow(Clock& clock);

// "yyyy-MM-dd HH:nn:ss.fff" in UTC, 23 characters. Date, time and milliseconds all come
// from one reading, and the milliseconds are truncated, so stamps never run backwards and
// never carry into the next second.
std::string UtcStamp(const ClockReading& reading);
std::string UtcStamp(Clock& clock);

}  // namespace orvante::intake
