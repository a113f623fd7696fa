#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "intake/kiss.h"
#include "tests/support/beacons.h"

// Capture files as the live intake writes them.
namespace orvante::test_support {

// A capture file entry as the live intake writes it: time-stamp record, then the chunk.
inline std::string CaptureEntry(const std::string& stamp_with_millis, std::string_view chunk) {
  std::string entry = "\xC0\x09" + stamp_with_millis + " UTC\xC0";
  entry.append(chunk);
  return entry;
}

// Receive time of beacon n: n seconds after 14 Feb 2022 10:00:00 UTC.
inline std::string BeaconStamp(int n) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "2022-02-14 %02d:%02d:%02d.000", 10 + n / 3600 % 14,
                (n / 60) % 60, n % 60);
  return stamp;
}

// A capture file holding the beacons first to last (BeaconOctets), each behind its
// time-stamp record (BeaconStamp).
inline std::string CaptureBytes(int first, int last) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(last - first + 1) * 320);
  for (int n = first; n <= last; ++n)
    bytes += CaptureEntry(BeaconStamp(n), intake::KissFrameOf(BeaconOctets(n)));
  return bytes;
}

}  // namespace orvante::test_support
