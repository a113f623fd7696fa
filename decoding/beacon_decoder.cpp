#include "decoding/beacon_decoder.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>

#include "decoding/conversions.h"
#include "decoding/frame_readers.h"

namespace orvante::decoding {
namespace {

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
  int position;
  Reader reader;
  int bit_or_mask;  // bit number for Reader::Bit, mask for Mask and MaskDivide
  Calibration calibration;
  double k1;
  double k2;
};

using enum Reader;
using enum Calibration;

// One row per decoded field, in field order. Fields 44 and 82 to 84 are not decoded.
constexpr FieldLayout kLayout[] = {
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

// The calibration curves take FrameUInt16 counts, so each is tabulated once for all 65536
// counts with the very same arithmetic: a lookup instead of four pow() calls per field.
using CurveTable = std::array<double, 65536>;

std::unique_ptr<CurveTable> Tabulate(double (*curve)(double)) {
  auto table = std::make_unique<CurveTable>();
  for (std::size_t raw = 0; raw < table->size(); ++raw) {
    (*table)[raw] = curve(static_cast<double>(raw));
  }
  return table;
}

struct Curves {
  const CurveTable& board;
  const CurveTable& battery;
};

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
  if constexpr (L.calibration == Board) return curves.board[static_cast<std::size_t>(raw)];
  if constexpr (L.calibration == Battery) return curves.battery[static_cast<std::size_t>(raw)];
}

// The field table unrolled at compile time: straight-line code without dispatch.
template <std::size_t... I>
void DecodeFields(const FrameBuffer& frame, TelemetryRecord& record, const Curves& curves,
                  std::index_sequence<I...>) {
  ((record.Values[static_cast<std::size_t>(kLayout[I].field)] =
        Calibrate<kLayout[I]>(ReadRaw<kLayout[I]>(frame), curves)),
   ...);
}

// Six callsign characters from first_position on, each octet halved (ties to even),
// trimmed of blanks at both ends; other characters, NUL included, stay.
void AppendCallsign(std::string& line, const FrameBuffer& frame, int first_position) {
  char call[6];
  for (int k = 0; k < 6; ++k) {
    // octet / 2 lies in 0 to 127.5, so the rounded code always fits.
    call[k] = static_cast<char>(*RoundHalfEven<std::uint8_t>(frame.At(first_position + k) / 2.0));
  }
  int first = 0;
  int last = 5;
  while (first <= last && call[first] == ' ')
    ++first;
  while (last >= first && call[last] == ' ')
    --last;
  line.append(call + first, static_cast<std::size_t>(last - first + 1));
}

// "-n" for an SSID above 0, from bits 1 to 4 of the SSID octet.
void AppendSsid(std::string& line, const FrameBuffer& frame, int position) {
  const int ssid = (frame.At(position) & 0x1E) / 2;
  if (ssid == 0) return;
  line += '-';
  if (ssid >= 10) line += '1';
  line += static_cast<char>('0' + ssid % 10);
}

}  // namespace

std::string AddressLine(const FrameBuffer& frame) {
  std::string line;
  line.reserve(24);
  AppendCallsign(line, frame, 8);
  AppendSsid(line, frame, 14);
  line += "->";
  AppendCallsign(line, frame, 1);
  AppendSsid(line, frame, 7);
  return line;
}

void DecodeValues(const FrameBuffer& frame, TelemetryRecord& record) {
  static const auto board = Tabulate(BoardTemperature);
  static const auto battery = Tabulate(BatteryTemperature);
  DecodeFields(frame, record, Curves{*board, *battery},
               std::make_index_sequence<std::size(kLayout)>());
}

DecodeResult DecodeBeacon(const FrameBuffer& frame, std::string_view rx_timestamp,
                          FrameHistory& history) {
  DecodeResult result;
  result.address_line = AddressLine(frame);
  TelemetryRecord* record = history.AppendRecord();
  result.count = history.Count();
  if (record == nullptr) return result;
  result.stored = true;
  record->RxTimestamp.assign(rx_timestamp);
  record->ObcTimestamp = DateTimeText(EpochSecondsToDateTime(FrameUInt32(frame, 165)));
  DecodeValues(frame, *record);
  return result;
}

}  // namespace orvante::decoding
