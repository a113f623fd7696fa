#pragma once

#include <array>
#include <cmath>
#include <cstddef>

#include "decoding/conversions.h"
#include "decoding/frame_buffer.h"
#include "decoding/frame_readers.h"
#include "decoding/telemetry_record.h"

// Where each field of a beacon lies and how its value follows from its octets. The decoder
// is unrolled from this table at compile time; the beacon encoder inverts it.
namespace orvante::decoding::beacon_layout {

// How the raw number is read from the octets; multi-octet readers are little-endian.
enum class Reader { Byte, SignedByte, Bit, UInt16, Int16, UInt32, Int32, Float32 };

// How the stored value follows from raw, the reader's result. Products are evaluated
// left to right and the constants are used as written: (raw * k1) * k2, never raw * (k1 * k2).
enum class Calibration {
  Raw,          // raw
  Scale,        // raw * k1
  Scale2,       // (raw * k1) * k2
  ScaleOffset,  // (raw * k1) + k2
  FloorScale,   // Int(raw * k1)
  Mask,         // raw AND mask
  MaskDivide,   // (raw AND mask) / k1
  Board,        // BoardTemperature(raw)
  Battery,      // BatteryTemperature(raw)
};

struct FieldLayout {
  FieldIndex field;
  int position;  // first octet, 1-based
  Reader reader;
  int bit_or_mask;  // bit number for Reader::Bit, mask for Mask and MaskDivide
  Calibration calibration;
  double k1;
  double k2;
};

using enum Reader;
using enum Calibration;

// One row per decoded field, in field order. Fields 44 and 82 to 84 are not decoded.
inline constexpr FieldLayout kBeaconLayout[] = {
    {0, 23, UInt32, 0, Raw, 0, 0},
    {1, 27, UInt16, 0, Raw, 0, 0},
    {2, 29, Byte, 0, Raw, 0, 0},
    {3, 30, Byte, 0, Raw, 0, 0},
    {4, 31, Byte, 0, Raw, 0, 0},
    {5, 32, Byte, 0, Raw, 0, 0},
    {6, 33, Byte, 0, Raw, 0, 0},
    {7, 34, Byte, 0, Raw, 0, 0},
    {8, 35, Byte, 0, Raw, 0, 0},
    {9, 35, Bit, 7, Raw, 0, 0},
    {10, 35, Bit, 6, Raw, 0, 0},
    {11, 35, Bit, 5, Raw, 0, 0},
    {12, 35, Bit, 4, Raw, 0, 0},
    {13, 35, Bit, 3, Raw, 0, 0},
    {14, 35, Bit, 2, Raw, 0, 0},
    {15, 35, Bit, 1, Raw, 0, 0},
    {16, 35, Bit, 0, Raw, 0, 0},
    {17, 36, UInt32, 0, Raw, 0, 0},
    {18, 40, UInt32, 0, Raw, 0, 0},
    {19, 44, UInt32, 0, Raw, 0, 0},
    {20, 48, UInt32, 0, Raw, 0, 0},
    {21, 52, UInt32, 0, Raw, 0, 0},
    {22, 56, UInt32, 0, Raw, 0, 0},
    {23, 60, UInt32, 0, Raw, 0, 0},
    {24, 64, UInt32, 0, Raw, 0, 0},
    {25, 68, UInt32, 0, Raw, 0, 0},
    {26, 72, UInt32, 0, Raw, 0, 0},
    {27, 76, UInt32, 0, Raw, 0, 0},
    {28, 80, UInt32, 0, Raw, 0, 0},
    {29, 84, UInt32, 0, Raw, 0, 0},
    {30, 88, Byte, 0, Raw, 0, 0},
    {31, 88, Bit, 7, Raw, 0, 0},
    {32, 88, Bit, 6, Raw, 0, 0},
    {33, 88, Bit, 5, Raw, 0, 0},
    {34, 88, Bit, 4, Raw, 0, 0},
    {35, 88, Bit, 3, Raw, 0, 0},
    {36, 88, Bit, 2, Raw, 0, 0},
    {37, 88, Bit, 1, Raw, 0, 0},
    {38, 88, Bit, 0, Raw, 0, 0},
    {39, 89, UInt32, 0, Raw, 0, 0},
    {40, 93, Int16, 0, Scale, 0.007813, 0},
    {41, 95, Int16, 0, Scale, 0.007813, 0},
    {42, 97, Int16, 0, Scale, 0.007813, 0},
    {43, 99, SignedByte, 0, Raw, 0, 0},
    {45, 100, Byte, 0, Raw, 0, 0},
    {46, 100, Bit, 7, Raw, 0, 0},
    {47, 100, Byte, 96, MaskDivide, 32, 0},
    {48, 100, Bit, 4, Raw, 0, 0},
    {49, 100, Bit, 3, Raw, 0, 0},
    {50, 100, Bit, 2, Raw, 0, 0},
    {51, 100, Byte, 3, Mask, 0, 0},
    {52, 101, UInt16, 0, Scale2, 4e-5, 1000},
    {53, 103, UInt16, 0, Scale, 0.004, 0},
    {54, 105, UInt16, 0, Scale, 0.001139, 0},
    {55, 107, UInt16, 0, ScaleOffset, 0.073242, -50},
    {56, 109, UInt16, 0, Scale, 0.0625, 0},
    {57, 111, UInt16, 0, Scale, 0.0625, 0},
    {58, 113, Byte, 0, Raw, 0, 0},
    {59, 114, Byte, 0, Raw, 0, 0},
    {60, 115, UInt32, 0, Raw, 0, 0},
    {61, 119, Byte, 0, Raw, 0, 0},
    {62, 119, Bit, 7, Raw, 0, 0},
    {63, 119, Bit, 6, Raw, 0, 0},
    {64, 119, Bit, 5, Raw, 0, 0},
    {65, 119, Bit, 4, Raw, 0, 0},
    {66, 119, Bit, 3, Raw, 0, 0},
    {67, 119, Byte, 7, Mask, 0, 0},
    {68, 120, SignedByte, 0, Scale, 0.8, 0},
    {69, 121, Int16, 0, Scale, 0.005, 0},
    {70, 123, Int16, 0, Scale, 0.005, 0},
    {71, 125, Int16, 0, Scale, 0.005, 0},
    {72, 127, Int16, 0, Scale, 0.00125, 0},
    {73, 129, Int16, 0, Scale, 0.0001, 0},
    {74, 131, Int16, 0, Scale, 0.0001, 0},
    {75, 133, Int16, 0, Scale, 0.0001, 0},
    {76, 135, Int16, 0, Scale, 0.4, 0},
    {77, 137, Int16, 0, Scale, 0.4, 0},
    {78, 139, Int16, 0, Scale, 0.4, 0},
    {79, 141, Int32, 0, Raw, 0, 0},
    {80, 145, Int32, 0, Raw, 0, 0},
    {81, 149, Int32, 0, Raw, 0, 0},
    {85, 165, UInt32, 0, Raw, 0, 0},
    {86, 169, Byte, 0, Raw, 0, 0},
    {87, 170, Byte, 0, Raw, 0, 0},
    {88, 171, Byte, 0, Raw, 0, 0},
    {89, 172, UInt16, 0, Raw, 0, 0},
    {90, 174, Int16, 0, Scale, 0.003906, 0},
    {91, 176, UInt32, 0, Raw, 0, 0},
    {92, 180, UInt16, 0, Raw, 0, 0},
    {93, 182, UInt16, 0, Raw, 0, 0},
    {94, 184, UInt16, 0, Raw, 0, 0},
    {95, 186, UInt16, 0, FloorScale, 0.003906, 0},
    {96, 188, UInt16, 0, Scale2, 0.0005, 1000},
    {97, 190, UInt16, 0, Scale, 0.001, 0},
    {98, 192, UInt16, 0, Scale2, 0.0005, 1000},
    {99, 194, UInt16, 0, Scale, 0.001, 0},
    {100, 196, UInt16, 0, Scale2, 0.0005, 1000},
    {101, 198, UInt16, 0, Scale, 0.001, 0},
    {102, 200, UInt16, 0, Scale2, 0.0005, 1000},
    {103, 202, UInt16, 0, Scale, 0.001, 0},
    {104, 204, UInt16, 0, Scale2, 0.0005, 1000},
    {105, 206, UInt16, 0, Scale, 0.001, 0},
    {106, 208, UInt16, 0, Scale2, 0.0005, 1000},
    {107, 210, UInt16, 0, Scale, 0.001, 0},
    {108, 212, UInt16, 0, Scale2, 0.0005, 1000},
    {109, 214, UInt16, 0, Scale, 0.001, 0},
    {110, 216, UInt16, 0, Scale2, 0.00125, 1000},  // SP0 uses 0.00125 for current and voltage
    {111, 218, UInt16, 0, Scale, 0.00125, 0},
    {112, 220, UInt16, 0, Raw, 0, 0},
    {113, 222, UInt16, 0, Scale2, 0.0005, 1000},
    {114, 224, UInt16, 0, Scale, 0.001, 0},
    {115, 226, UInt16, 0, Scale2, 0.0005, 1000},
    {116, 228, UInt16, 0, Scale, 0.001, 0},
    {117, 230, UInt16, 0, Scale2, 0.0005, 1000},
    {118, 232, UInt16, 0, Scale, 0.001, 0},
    {119, 234, UInt16, 0, Scale2, 0.0005, 1000},
    {120, 236, UInt16, 0, Scale, 0.001, 0},
    {121, 238, UInt16, 0, Scale2, 0.0005, 1000},
    {122, 240, UInt16, 0, Scale, 0.001, 0},
    {123, 242, UInt16, 0, Scale2, 0.0005, 1000},
    {124, 244, UInt16, 0, Scale, 0.001, 0},
    {125, 246, UInt16, 0, Board, 0, 0},
    {126, 248, UInt16, 0, Board, 0, 0},
    {127, 250, UInt16, 0, Board, 0, 0},
    {128, 252, UInt16, 0, Board, 0, 0},
    {129, 254, UInt16, 0, Battery, 0, 0},
    {130, 256, UInt16, 0, Board, 0, 0},
    {131, 258, UInt16, 0, Battery, 0, 0},
    {132, 260, UInt16, 0, Board, 0, 0},
    {133, 262, UInt16, 0, FloorScale, 0.003906, 0},
    {134, 264, Float32, 0, Raw, 0, 0},
    {135, 268, Float32, 0, Raw, 0, 0},
    {136, 272, Byte, 0, Raw, 0, 0},
};

// Octets a reader takes.
constexpr int Width(Reader reader) {
  switch (reader) {
    case UInt16:
    case Int16:
      return 2;
    case UInt32:
    case Int32:
    case Float32:
      return 4;
    default:
      return 1;
  }
}

// Whether the reader takes its octets as a two's complement number.
constexpr bool IsSigned(Reader reader) {
  return reader == SignedByte || reader == Int16 || reader == Int32;
}

// A field owns its octets when it is the only one that sets them: bit and mask fields
// read octets that a whole-octet field sets.
constexpr bool OwnsOctets(const FieldLayout& layout) {
  return layout.reader != Bit && layout.calibration != Mask && layout.calibration != MaskDivide;
}

// The thermistor curves tabulated for every count a UInt16 field can hold, with the very
// same arithmetic as BoardTemperature and BatteryTemperature: a lookup instead of three
// pow() calls per field. Made at the first call.
using CurveTable = std::array<double, 65536>;
const CurveTable& BoardCurve();
const CurveTable& BatteryCurve();

// The tables a calibration looks up; without a table, the curve is computed, to the same
// value.
struct Curves {
  const CurveTable* board = nullptr;
  const CurveTable* battery = nullptr;
};

// The raw number of the field L in the frame at positions 1 to 272.
template <FieldLayout L>
double ReadRaw(const FrameBuffer& frame) {
  if constexpr (L.reader == Byte) return FrameByte(frame, L.position);
  if constexpr (L.reader == SignedByte) return FrameSignedByte(frame, L.position);
  if constexpr (L.reader == Bit) return FrameBit(frame, L.position, L.bit_or_mask);
  if constexpr (L.reader == UInt16) return FrameUInt16(frame, L.position);
  if constexpr (L.reader == Int16) return FrameInt16(frame, L.position);
  if constexpr (L.reader == UInt32) return FrameUInt32(frame, L.position);
  if constexpr (L.reader == Int32) return FrameInt32(frame, L.position);
  if constexpr (L.reader == Float32) return FrameFloat32(frame, L.position);
}

// The stored value of raw for the field L.
template <FieldLayout L>
double Calibrate(double raw, const Curves& curves) {
  if constexpr (L.calibration == Raw) return raw;
  if constexpr (L.calibration == Scale) return raw * L.k1;
  if constexpr (L.calibration == Scale2) return raw * L.k1 * L.k2;
  if constexpr (L.calibration == ScaleOffset) return raw * L.k1 + L.k2;
  if constexpr (L.calibration == FloorScale) return std::floor(raw * L.k1);
  if constexpr (L.calibration == Mask) {
    return static_cast<double>(static_cast<int>(raw) & L.bit_or_mask);
  }
  if constexpr (L.calibration == MaskDivide) {
    return static_cast<double>(static_cast<int>(raw) & L.bit_or_mask) / L.k1;
  }
  if constexpr (L.calibration == Board) {
    return curves.board != nullptr ? (*curves.board)[static_cast<std::size_t>(raw)]
                                   : BoardTemperature(raw);
  }
  if constexpr (L.calibration == Battery) {
    return curves.battery != nullptr ? (*curves.battery)[static_cast<std::size_t>(raw)]
                                     : BatteryTemperature(raw);
  }
}

}  // namespace orvante::decoding::beacon_layout
