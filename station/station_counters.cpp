/*
 * Counts received frames per UTC minute in a ring of ten slots, and turns the recent slots into a
 * frames-per-minute rate. CountFrameAt writes the slots; FramesPerMinute only reads them.
 */
#include "station/station_counters.h"

#include <algorithm>

namespace orvante::station {
namespace {

long long MinuteOf(long long second) {
  // Rounds down toward minus infinity, so a negative second stays in its own minute: -1 gives
  // (-60)/60 = -1, not 0.
  return second >= 0 ? second / 60 : (second - 59) / 60;
}

}  // namespace

void StationCounters::CountFrameAt(long long utc_second) {
  const long long minute = MinuteOf(utc_second);
  // The second modulo keeps the slot in 0..9 for negative minutes as well: minute -1 gives (-1 +
  // 10) % 10 = 9.
  const auto slot = static_cast<std::size_t>(minute % static_cast<long long>(kMinutes) +
                                             static_cast<long long>(kMinutes)) %
                    kMinutes;
  // A slot still stamped with an older minute is taken over and its count restarts from zero.
  if (minute_of_slot_[slot] != minute) {
    minute_of_slot_[slot] = minute;
    per_minute_[slot] = 0;
  }
  ++per_minute_[slot];
}

double StationCounters::FramesPerMinute(long long now_second) const {
  const long long now = MinuteOf(now_second);
  std::uint64_t frames = 0;
  for (std::size_t slot = 0; slot < kMinutes; ++slot) {
    const long long age = now - minute_of_slot_[slot];
    if (age >= 0 && age < static_cast<long long>(kMinutes)) frames += per_minute_[slot];
  }
  double minutes = static_cast<double>(kMinutes);
  if (started_second) {
    // The covered time is at least one second, so the divisor is never zero. For example, 30
    // frames counted 90 s after the start give 30 / 1.5 = 20 per minute.
    const long long covered = std::max(now_second - *started_second, 1LL);
    minutes = std::min(minutes, static_cast<double>(covered) / 60.0);
  }
  return static_cast<double>(frames) / minutes;
}

}  // namespace orvante::station
