/*
 * Tests the UTC clock helpers with fixed readings built by Reading, so each result depends only on
 * the local time, nanoseconds and zone given. The cases cover which bias applies and its sign,
 * dates that change when the offset is subtracted, millisecond truncation at the end of a day and
 * of a year, FakeClock stepping, and SystemClock checked against the C library's own UTC date and
 * offset.
 */
#include "intake/utc_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace orvante::intake {
namespace {

using decoding::DateTime;

ClockReading Reading(DateTime local, int nanosecond, TimeZoneInformation zone) {
  ClockReading reading;
  reading.local = local;
  reading.nanosecond = nanosecond;
  reading.zone = zone;
  return reading;
}

TEST(ZoneOffsetMinutes, UsesTheBiasOfTheStateInForce) {
  // Bias −60 plus DaylightBias −60 gives −120, so local time is 120 minutes ahead. State 1 uses
  // StandardBias 0 and gives 60, and Bias 300 gives −300.
  EXPECT_EQ(ZoneOffsetMinutes({-60, 0, -60, TimeZoneInformation::kDaylight}), 120);
  EXPECT_EQ(ZoneOffsetMinutes({-60, 0, -60, 1}), 60);
  EXPECT_EQ(ZoneOffsetMinutes({300, 0, 0, 1}), -300);
  // A zone without daylight saving uses StandardBias whatever the season.
  EXPECT_EQ(ZoneOffsetMinutes({-330, -15, -60, 0}), 345);
}

TEST(UtcNow, SubtractsTheOffsetByCalendarArithmetic) {
  const TimeZoneInformation one_hour_ahead_summer{-60, 0, -60, TimeZoneInformation::kDaylight};
  // Local 14:00:05 with an offset of 120 minutes gives 12:00:05 UTC.
  EXPECT_EQ(UtcNow(Reading({2022, 6, 1, 14, 0, 5}, 0, one_hour_ahead_summer)),
            (DateTime{2022, 6, 1, 12, 0, 5}));
  const TimeZoneInformation five_hours_behind{300, 0, 0, 1};
  const ClockReading evening = Reading({2022, 2, 17, 21, 30, 0}, 0, five_hours_behind);
  // Local 21:30 with an offset of −300 minutes is 21:30 + 5 h, which gives 02:30 on the next day.
  EXPECT_EQ(UtcNow(evening), (DateTime{2022, 2, 18, 2, 30, 0}));
  EXPECT_EQ(UtcStamp(evening), "2022-02-18 02:30:00.000");
}

TEST(UtcStamp, TruncatesMillisecondsOfTheSameReading) {
  const TimeZoneInformation utc{};
  // 45296.1204 s after local midnight.
  EXPECT_EQ(UtcStamp(Reading({2022, 2, 17, 12, 34, 56}, 120'400'000, utc)),
            "2022-02-17 12:34:56.120");
  EXPECT_EQ(UtcStamp(Reading({2022, 2, 17, 12, 34, 56}, 999'600'000, utc)),
            "2022-02-17 12:34:56.999");
  // The last millisecond of a day stays on that day.
  EXPECT_EQ(UtcStamp(Reading({2022, 12, 31, 23, 59, 59}, 999'999'999, utc)),
            "2022-12-31 23:59:59.999");
  // Local 00:59:59 on 1 January with an offset of 60 minutes falls back to the last second of the
  // previous year.
  EXPECT_EQ(UtcStamp(Reading({2023, 1, 1, 0, 59, 59}, 999'999'999, {-60, 0, 0, 1})),
            "2022-12-31 23:59:59.999");
}

TEST(FakeClock, MovesOnByItsStep) {
  // Starts 1 ms before the new year with a 1 ms step. The first Read gives the start reading and
  // the second gives the stepped one.
  FakeClock clock(Reading({2022, 12, 31, 23, 59, 59}, 999'000'000, {}));
  clock.step_nanoseconds = 1'000'000;
  EXPECT_EQ(UtcStamp(clock), "2022-12-31 23:59:59.999");
  EXPECT_EQ(UtcStamp(clock), "2023-01-01 00:00:00.000");
}

TEST(SystemClock, AgreesWithTheUtcCalendar) {
  SystemClock clock;
  const std::string stamp = UtcStamp(clock);
  ASSERT_EQ(stamp.size(), 23u);
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char date[16];
  std::strftime(date, sizeof date, "%Y-%m-%d", &utc);
  // Unless the test runs across midnight UTC, the dates agree.
  EXPECT_EQ(stamp.substr(0, 10), date);

  const ClockReading reading = clock.Read();
  std::tm local{};
  localtime_r(&now, &local);
  // tm_gmtoff is in seconds east of UTC, the same sign as ZoneOffsetMinutes.
  EXPECT_EQ(ZoneOffsetMinutes(reading.zone) * 60, local.tm_gmtoff);
}

}  // namespace
}  // namespace orvante::intake
