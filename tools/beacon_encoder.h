#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "decoding/frame_buffer.h"
#include "decoding/telemetry_record.h"

namespace orvante::tools {

// The 272 octets of a beacon; octets[0] is frame position 1.
using BeaconOctets = std::array<std::uint8_t, 272>;

// What a beacon says, in engineering values, as the decoder gives them back.
struct BeaconContent {
  // Up to six characters each (upper-case letters and digits); SSID 0 to 15.
  std::string destination = "CQ";
  int destination_ssid = 0;
  std::string source = "N0CALL";
  int source_ssid = 0;
  // Values by FieldIndex. Octets 35, 88, 100 and 119 carry several fields: they are written
  // from the whole-octet fields 8, 30, 45 and 61; the bit and mask fields read from them
  // (9-16, 31-38, 46-51, 62-67) are not written. Fields 44 and 82 to 84 are never written.
  // Field 85 is also the on-board time (seconds since 1970-01-01 00:00:00).
  std::array<double, decoding::FieldCount> values{};
};

// The frame whose decoded values lie nearest to content.values: each value is turned into
// the raw count whose calibrated value is closest to it (clamped to the field's range).
// Addresses are AX.25 (callsigns shifted left by one, padded with blanks; destination SSID
// octet 0x60 | ssid << 1, source 0x61 | ssid << 1 ending the address field), control 0x03,
// protocol identifier 0xF0.
BeaconOctets EncodeBeacon(const BeaconContent& content);

// The frame at positions 1 to 272 of a frame buffer.
decoding::FrameBuffer ToFrameBuffer(std::span<const std::uint8_t> octets);

// The octets as the byte string that the KISS codec takes.
inline std::string_view AsBytes(const BeaconOctets& octets) {
  return {reinterpret_cast<const char*>(octets.data()), octets.size()};
}

}  // namespace orvante::tools
