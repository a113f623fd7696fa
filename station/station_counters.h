#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace orvante::station {

// What the live road has seen since start-up, for the station window.
struct StationCounters {
  // Complete KISS frames from the server.
  std::uint64_t received = 0;
  // Beacons decoded into the history.
  std::uint64_t decoded = 0;
  // Frames whose octets are not exactly 272 (never decoded).
  std::uint64_t wrong_length = 0;
  // Frames dropped for running beyond the deframer's limit.
  std::uint64_t overlong = 0;
  // Frames cut off by a lost connection (never joined to the next connection's bytes).
  std::uint64_t cut_off = 0;
  // Beacons that arrived while the history was full, so were not stored.
  std::uint64_t history_full = 0;

  // The UTC receive stamp of the last frame and its time in seconds since 1970 (UTC).
  std::string last_frame_stamp;
  std::optional<long long> last_frame_second;

  // Counts one frame received at utc_second into the per-minute window.
  void CountFrameAt(long long utc_second);
  // When counting began (seconds since 1970, UTC): the rate divides by the time since then
  // while that is less than ten minutes.
  std::optional<long long> started_second;

  // Frames per minute over the ten minutes before now_second (the current minute counted),
  // or over the time since started_second when that is shorter.
  double FramesPerMinute(long long now_second) const;

 private:
  static constexpr std::size_t kMinutes = 10;
  // Frames per minute; slot m % kMinutes holds minute m while it is recent.
  std::array<std::uint64_t, kMinutes> per_minute_{};
  std::array<long long, kMinutes> minute_of_slot_{};
};

}  // namespace orvante::station
