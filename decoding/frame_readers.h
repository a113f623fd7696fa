#pragma once

#include <cstdint>

#include "decoding/frame_buffer.h"

namespace orvante::decoding {

// Readers of the beacon's fields. Multi-octet fields are little-endian (lowest position
// least significant), signed ones two's complement; every result is exact as a double.

double FrameByte(const FrameBuffer& frame, int position);
double FrameSignedByte(const FrameBuffer& frame, int position);
// Bit 0 is the least significant.
double FrameBit(const FrameBuffer& frame, int position, int bit);
double FrameUInt16(const FrameBuffer& frame, int position);
double FrameInt16(const FrameBuffer& frame, int position);
double FrameUInt32(const FrameBuffer& frame, int position);
double FrameInt32(const FrameBuffer& frame, int position);
double FrameFloat32(const FrameBuffer& frame, int position);

// octets[first] + 256 * octets[first + 1] + ...; octets is indexed from 1 as in the
// callers' runs. The octet at last counts as negative above 127 unless is_unsigned.
double BytesToNumber(const std::uint8_t* octets, int first, int last, bool is_unsigned);

}  // namespace orvante::decoding
