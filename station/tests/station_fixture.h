#pragma once

#include <gtest/gtest.h>

#include "intake/utc_clock.h"
#include "station/station.h"
#include "station/tests/station_test_support.h"
#include "tests/support/temp_folder.h"

namespace orvante::station {

// 2022-02-17 12:00:00.250, local time.
inline intake::ClockReading Noon() {
  intake::ClockReading reading;
  reading.local = {2022, 2, 17, 12, 0, 0};
  reading.nanosecond = 250'000'000;
  return reading;
}

// A station over counting fakes, its clock standing at now, and a temporary folder for the
// files a test gives it or lets it write.
class StationFixture : public testing::Test {
 protected:
  explicit StationFixture(intake::ClockReading now = {}) : clock(now) {}

  test_support::TempFolder dir;
  CountingView view;
  presentation::FakeKeyState keys;
  FakePump pump{view};
  intake::FakeClock clock;
  Station station{view, keys, pump, clock};
};

}  // namespace orvante::station
