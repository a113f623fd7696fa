#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// Builders of input files for the batch decoder's tests and benchmark: beacon frames,
// SatNOGS export lines and capture file entries.
namespace orvante::tools::samples {

// A 272-octet beacon: the AX.25 header of the satellite's beacons, then random octets.
inline std::string Beacon(std::mt19937& random) {
  // Destination CQ, source ORV1-1, both shifted left by one bit as AX.25 writes them.
  static constexpr std::string_view kHeader =
      "\x86\xA2\x40\x40\x40\x40\x60\x9E\xA4\xAC\x62\x40\x40\x63\x03\xF0";
  std::string frame(kHeader);
  while (frame.size() < 272)
    frame.push_back(static_cast<char>(random() & 0xFF));
  return frame;
}

// Octets as hexadecimal text, two upper-case digits each.
inline std::string Hex(std::string_view octets) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(octets.size() * 2);
  for (const char c : octets) {
    hex.push_back(kDigits[static_cast<unsigned char>(c) >> 4]);
    hex.push_back(kDigits[static_cast<unsigned char>(c) & 0xF]);
  }
  return hex;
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

// A capture file entry as the live intake writes it: time-stamp record, then the chunk.
inline std::string CaptureEntry(const std::string& stamp_with_millis, std::string_view chunk) {
  std::string entry = "\xC0\x09" + stamp_with_millis + " UTC\xC0";
  entry.append(chunk);
  return entry;
}

}  // namespace orvante::tools::samples
