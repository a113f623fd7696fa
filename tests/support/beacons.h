#pragma once

#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include "tests/support/hex.h"

// Beacon frames and the SatNOGS export lines that carry them.
namespace orvante::test_support {

inline constexpr std::size_t kBeaconOctets = 272;

// The first 16 octets of a beacon: destination CQ and source ORV1 with the SSID given, both
// calls shifted left by one bit as AX.25 writes them, then the control and PID octets.
inline std::string BeaconHeader(int source_ssid) {
  std::string header = "\x86\xA2\x40\x40\x40\x40\x60\x9E\xA4\xAC\x62\x40\x40";
  header.push_back(static_cast<char>(0x61 | (source_ssid & 0x0F) << 1));
  header.append("\x03\xF0");
  return header;
}

enum class KissEscapes { Some, None };

// A beacon from ORV1 to CQ whose octets after the header change with n. With escapes Some,
// they take every value from 0 to 250, FEND (0xC0) and FESC (0xDB) among them; with None,
// they stay below FEND, so that no octet of the beacon needs an escape in a KISS frame.
inline std::string BeaconOctets(int n, KissEscapes escapes = KissEscapes::Some) {
  const int modulus = escapes == KissEscapes::Some ? 251 : 0xC0;
  std::string octets = BeaconHeader(0);
  for (int p = static_cast<int>(octets.size()) + 1; p <= static_cast<int>(kBeaconOctets); ++p)
    octets.push_back(static_cast<char>(((p * 7 + n * 13) % modulus + modulus) % modulus));
  return octets;
}

// A beacon from ORV1-1 to CQ with random octets after the header.
inline std::string RandomBeaconOctets(std::mt19937& random) {
  std::string octets = BeaconHeader(1);
  while (octets.size() < kBeaconOctets)
    octets.push_back(static_cast<char>(random() & 0xFF));
  return octets;
}

// "yyyy-MM-dd HH:nn:ss" for second s after 2022-02-17 00:00:00 (within that day).
inline std::string Stamp(int s) {
  char text[32];
  std::snprintf(text, sizeof text, "2022-02-17 %02d:%02d:%02d", s / 3600 % 24, s / 60 % 60, s % 60);
  return text;
}

// A line of a SatNOGS export: receive time, a separator, the frame in hexadecimal.
inline std::string SatnogsLine(const std::string& stamp, std::string_view octets) {
  return stamp + "|" + Hex(octets);
}

}  // namespace orvante::test_support
