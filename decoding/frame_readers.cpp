/*
 * Reads typed numbers out of a FrameBuffer at its positions. The integer readers copy their octets
 * into a small run indexed from 1 and hand it to BytesToNumber. That function sums little-endian
 * octets into a double and treats the top octet as two's complement unless told the value is
 * unsigned. The float reader reinterprets the same four-octet order as an IEEE single-precision
 * value.
 */
#include "decoding/frame_readers.h"

#include <array>
#include <bit>
#include <cstddef>

namespace orvante::decoding {
namespace {

template <std::size_t N>
double ReadInteger(const FrameBuffer& frame, int position, bool is_unsigned) {
  // Indexing from 1 lets the run go straight to BytesToNumber with first = 1.
  std::array<std::uint8_t, N + 1> run{};  // run[0] unused: runs are indexed from 1
  for (std::size_t k = 1; k <= N; ++k) {
    run[k] = frame.At(position + static_cast<int>(k) - 1);
  }
  return BytesToNumber(run.data(), 1, static_cast<int>(N), is_unsigned);
}

}  // namespace

double BytesToNumber(const std::uint8_t* octets, int first, int last, bool is_unsigned) {
  double result = octets[first];
  double weight = 1;
  for (int i = first + 1; i <= last; ++i) {
    weight *= 256;
    const double octet = octets[i];
    // Only the last, most significant octet carries the sign. For example, 0x80 0xFF read as
    // signed gives 128 + (255 - 256) * 256 = -128, and read as unsigned gives 65408.
    if (i < last || octet <= 127 || is_unsigned) {
      result += octet * weight;
    } else {
      result += (octet - 256) * weight;
    }
  }
  return result;
}

double FrameByte(const FrameBuffer& frame, int position) {
  return frame.At(position);
}

double FrameSignedByte(const FrameBuffer& frame, int position) {
  const int octet = frame.At(position);
  return octet > 127 ? octet - 256 : octet;
}

double FrameBit(const FrameBuffer& frame, int position, int bit) {
  return (frame.At(position) >> bit) & 1;
}

double FrameUInt16(const FrameBuffer& frame, int position) {
  return ReadInteger<2>(frame, position, true);
}

double FrameInt16(const FrameBuffer& frame, int position) {
  return ReadInteger<2>(frame, position, false);
}

double FrameUInt32(const FrameBuffer& frame, int position) {
  return ReadInteger<4>(frame, position, true);
}

double FrameInt32(const FrameBuffer& frame, int position) {
  return ReadInteger<4>(frame, position, false);
}

double FrameFloat32(const FrameBuffer& frame, int position) {
  const std::uint32_t image = static_cast<std::uint32_t>(frame.At(position)) |
                              static_cast<std::uint32_t>(frame.At(position + 1)) << 8 |
                              static_cast<std::uint32_t>(frame.At(position + 2)) << 16 |
                              static_cast<std::uint32_t>(frame.At(position + 3)) << 24;
  // Widening to double keeps NaN as NaN and infinities infinite.
  return static_cast<double>(std::bit_cast<float>(image));
}

}  // namespace orvante::decoding
