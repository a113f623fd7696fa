#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "decoding/beacon_decoder.h"
#include "intake/kiss.h"

namespace orvante::shell {

// Octets of a beacon from ORVANTE-1 to CQ whose values change with n.
inline std::array<std::uint8_t, decoding::BeaconLength> BeaconOctets(int n) {
  std::array<std::uint8_t, decoding::BeaconLength> octets{};
  const char* destination = "CQ    ";
  const char* source = "ORV1  ";
  for (std::size_t k = 0; k < 6; ++k) {
    octets[k] = static_cast<std::uint8_t>(destination[k] << 1);
    octets[7 + k] = static_cast<std::uint8_t>(source[k] << 1);
  }
  octets[6] = 0x60;
  octets[13] = 0x61;
  for (std::size_t p = 17; p <= octets.size(); ++p) {
    octets[p - 1] = static_cast<std::uint8_t>((static_cast<int>(p) * 7 + n * 13) % 251);
  }
  return octets;
}

// Receive time of beacon n: n seconds after 14 Feb 2022 10:00:00 UTC.
inline std::string BeaconStamp(int n) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "2022-02-14 %02d:%02d:%02d.000", 10 + n / 3600 % 14,
                (n / 60) % 60, n % 60);
  return stamp;
}

// A capture file holding beacons first to last: for each a time-stamp record and the
// KISS-framed chunk as it came from the server.
inline std::string CaptureBytes(int first, int last) {
  constexpr char kFend = '\xC0';
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(last - first + 1) * 320);
  for (int n = first; n <= last; ++n) {
    bytes.push_back(kFend);
    bytes.push_back('\x09');
    bytes.append(BeaconStamp(n)).append(" UTC");
    bytes.push_back(kFend);
    const auto octets = BeaconOctets(n);
    bytes += intake::KissFrameOf({reinterpret_cast<const char*>(octets.data()), octets.size()});
  }
  return bytes;
}

}  // namespace orvante::shell
