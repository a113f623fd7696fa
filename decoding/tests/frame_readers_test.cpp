/*
 * Checks the readers that take numbers out of a FrameBuffer at a given position. They read
 * little-endian unsigned and two's-complement integers of one, two and four octets, single bits,
 * and four-octet floats widened to double. FrameWith builds a buffer holding the given octets from
 * position 10 on. The last test checks which positions StoreRun keeps.
 */
#include "decoding/frame_readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace orvante::decoding {
namespace {

FrameBuffer FrameWith(std::initializer_list<std::uint8_t> octets, int position = 10) {
  FrameBuffer frame;
  int p = position;
  for (const auto octet : octets)
    frame.Store(p++, octet);
  return frame;
}

struct IntegerCase {
  std::initializer_list<std::uint8_t> octets;
  // Each reader returns a double whatever its width, so one table compares signed and unsigned
  // results.
  double (*reader)(const FrameBuffer&, int);
  double expected;
};

TEST(FrameReaders, IntegersAreLittleEndianTwosComplement) {
  const IntegerCase cases[] = {
      {{0x34, 0x12}, FrameUInt16, 4660},
      {{0x34, 0x12}, FrameInt16, 4660},
      {{0xFE, 0xFF}, FrameUInt16, 65534},
      {{0xFE, 0xFF}, FrameInt16, -2},
      {{0x00, 0x80}, FrameInt16, -32768},
      {{0x00, 0x00, 0x00, 0x80}, FrameUInt32, 2147483648.0},
      {{0x00, 0x00, 0x00, 0x80}, FrameInt32, -2147483648.0},
      {{0xFF, 0xFF, 0xFF, 0xFF}, FrameUInt32, 4294967295.0},
      {{0xFF, 0xFF, 0xFF, 0xFF}, FrameInt32, -1},
      {{0xA5}, FrameByte, 165},
      {{0xA5}, FrameSignedByte, -91},
      {{0x7F}, FrameSignedByte, 127},
  };
  for (const auto& c : cases) {
    // The low octet comes first: 0xFE 0xFF reads as 0xFFFE, which is 65534 unsigned or -2 signed.
    EXPECT_EQ(c.reader(FrameWith(c.octets), 10), c.expected) << c.expected;
  }
}

TEST(FrameReaders, BitsCountFromTheLeastSignificant) {
  const FrameBuffer frame = FrameWith({0xA5});
  const double expected[8] = {1, 0, 1, 0, 0, 1, 0, 1};
  for (int bit = 0; bit < 8; ++bit)
    EXPECT_EQ(FrameBit(frame, 10, bit), expected[bit]) << bit;
}

TEST(FrameReaders, FloatTakesTheFourOctetsUnchanged) {
  EXPECT_EQ(FrameFloat32(FrameWith({0x00, 0x00, 0x80, 0x3F}), 10), 1.0);
  EXPECT_TRUE(std::isnan(FrameFloat32(FrameWith({0x00, 0x00, 0xC0, 0x7F}), 10)));
  EXPECT_EQ(FrameFloat32(FrameWith({0x00, 0x00, 0x80, 0xFF}), 10), -INFINITY);
  // 0.1f widened exactly, not re-rounded to 0.1
  EXPECT_EQ(FrameFloat32(FrameWith({0xCD, 0xCC, 0xCC, 0x3D}), 10), static_cast<double>(0.1f));
}

TEST(FrameBuffer, DropsOctetsBeyondPosition280AndKeepsOlderOnes) {
  FrameBuffer frame;
  std::uint8_t long_frame[300];
  for (int i = 0; i < 300; ++i)
    long_frame[i] = static_cast<std::uint8_t>(i);
  // Storing 300 octets from position 1 keeps positions 1 to 280, so position 280 holds
  // long_frame[279]. The two-octet run then overwrites only positions 1 and 2 and leaves position
  // 273 as it was.
  frame.StoreRun(long_frame, 1);
  EXPECT_EQ(frame.At(280), 279 % 256);
  const std::uint8_t short_frame[2] = {0xAA, 0xBB};
  frame.StoreRun(short_frame, 1);
  EXPECT_EQ(frame.At(1), 0xAA);
  EXPECT_EQ(frame.At(273), 272 % 256);
}

}  // namespace
}  // namespace orvante::decoding
