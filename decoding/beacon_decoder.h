#pragma once

#include <string>
#include <string_view>

#include "decoding/frame_buffer.h"
#include "decoding/frame_history.h"

namespace orvante::decoding {

// Octets of a beacon frame, without KISS framing and command byte.
inline constexpr int BeaconLength = 272;

struct DecodeResult {
  // "SOURCE-n->DEST-n" of the frame's AX.25 addresses; set also when the history is full.
  std::string address_line;
  // Count of the history after the decode.
  int count = 0;
  // false when the history already held HistoryCapacity records: nothing was stored.
  bool stored = false;
};

// "SOURCE->DEST" from positions 1 to 14 of the frame.
std::string AddressLine(const FrameBuffer& frame);

// Decodes the 272-octet beacon at positions 1 to 272 into a new record of the history,
// with rx_timestamp as its receive time. Every frame decodes; nothing is checked.
DecodeResult DecodeBeacon(const FrameBuffer& frame, std::string_view rx_timestamp,
                          FrameHistory& history);

// The 137 values of the beacon at positions 1 to 272, in field order.
void DecodeValues(const FrameBuffer& frame, TelemetryRecord& record);

// The value of one field, as DecodeValues gives it (0 for the fields it never writes), for
// readers that need a few fields of many frames.
double DecodeValue(const FrameBuffer& frame, FieldIndex field);

}  // namespace orvante::decoding
