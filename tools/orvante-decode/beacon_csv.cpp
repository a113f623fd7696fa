#include "tools/orvante-decode/beacon_csv.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "decoding/beacon_layout.h"
#include "presentation/number_text.h"

namespace orvante::tools {
namespace {

using namespace decoding::beacon_layout;
using decoding::FrameBuffer;

// A field read as a whole number: every reader but Float32, without calibration.
constexpr bool IsWhole(const FieldLayout& layout) {
  return layout.calibration == Raw && layout.reader != Float32;
}

// The whole number of such a field: little-endian, signed ones two's complement.
template <FieldLayout L>
std::int64_t ReadWhole(const FrameBuffer& frame) {
  const auto at = [&frame](int offset) {
    return static_cast<std::uint32_t>(frame.At(L.position + offset));
  };
  if constexpr (L.reader == Byte) return at(0);
  if constexpr (L.reader == SignedByte) return static_cast<std::int8_t>(at(0));
  if constexpr (L.reader == Bit) return (at(0) >> L.bit_or_mask) & 1;
  if constexpr (L.reader == UInt16 || L.reader == Int16) {
    const auto image = static_cast<std::uint16_t>(at(0) | at(1) << 8);
    if constexpr (L.reader == Int16) return static_cast<std::int16_t>(image);
    return image;
  }
  if constexpr (L.reader == UInt32 || L.reader == Int32) {
    const std::uint32_t image = at(0) | at(1) << 8 | at(2) << 16 | at(3) << 24;
    if constexpr (L.reader == Int32) return static_cast<std::int32_t>(image);
    return image;
  }
}

// The fields before L that have no row (never decoded) hold 0.
template <std::size_t I>
constexpr int kSkippedBefore = kBeaconLayout[I].field -
                               (I == 0 ? 0 : kBeaconLayout[I - 1].field + 1);

template <std::size_t I>
char* WriteField(char* out, const FrameBuffer& frame, const Curves& curves) {
  constexpr FieldLayout L = kBeaconLayout[I];
  for (int k = 0; k < kSkippedBefore<I>; ++k) {
    *out++ = '0';
    *out++ = ';';
  }
  if constexpr (IsWhole(L)) {
    out = presentation::WriteWholeNumberText(out, ReadWhole<L>(frame));
  } else {
    out = presentation::WriteGeneralNumberText(out, Calibrate<L>(ReadRaw<L>(frame), curves));
  }
  *out++ = ';';
  return out;
}

// Asks for the curve entries of the thermistor fields ahead of their turn: the tables are
// large, and each lookup would otherwise wait for memory on its own.
template <std::size_t I>
void Prefetch(const FrameBuffer& frame, const Curves& curves) {
  constexpr FieldLayout L = kBeaconLayout[I];
  if constexpr (L.calibration == Board || L.calibration == Battery) {
    const CurveTable& table = L.calibration == Board ? curves.board : curves.battery;
    __builtin_prefetch(&table[static_cast<std::size_t>(ReadRaw<L>(frame))]);
  }
}

template <std::size_t... I>
char* WriteFields(char* out, const FrameBuffer& frame, const Curves& curves,
                  std::index_sequence<I...>) {
  (Prefetch<I>(frame, curves), ...);
  ((out = WriteField<I>(out, frame, curves)), ...);
  return out;
}

static_assert(std::end(kBeaconLayout)[-1].field == decoding::FieldCount - 1,
              "the table's last row is the last field");

}  // namespace

char* WriteBeaconCsvLine(char* out, std::string_view rx_timestamp, const FrameBuffer& frame) {
  static const Curves curves{BoardCurve(), BatteryCurve()};
  std::memcpy(out, rx_timestamp.data(), rx_timestamp.size());
  out += rx_timestamp.size();
  *out++ = ';';
  out = WriteFields(out, frame, curves, std::make_index_sequence<std::size(kBeaconLayout)>());
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

}  // namespace orvante::tools
