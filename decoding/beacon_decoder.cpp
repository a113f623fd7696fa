#include "decoding/beacon_decoder.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>

#include "decoding/beacon_layout.h"
#include "decoding/conversions.h"
#include "decoding/frame_readers.h"

namespace orvante::decoding {
namespace {

using namespace beacon_layout;

// The field table unrolled at compile time: straight-line code without dispatch.
template <std::size_t... I>
void DecodeFields(const FrameBuffer& frame, TelemetryRecord& record, const Curves& curves,
                  std::index_sequence<I...>) {
  ((record.Values[static_cast<std::size_t>(kBeaconLayout[I].field)] =
        Calibrate<kBeaconLayout[I]>(ReadRaw<kBeaconLayout[I]>(frame), curves)),
   ...);
}

// The same, one field at a time: a decoder per field, none for a field never written.
using FieldDecoder = double (*)(const FrameBuffer&, const Curves&);

template <std::size_t I>
double DecodeField(const FrameBuffer& frame, const Curves& curves) {
  return Calibrate<kBeaconLayout[I]>(ReadRaw<kBeaconLayout[I]>(frame), curves);
}

template <std::size_t... I>
constexpr std::array<FieldDecoder, FieldCount> FieldDecoders(std::index_sequence<I...>) {
  std::array<FieldDecoder, FieldCount> decoders{};
  ((decoders[static_cast<std::size_t>(kBeaconLayout[I].field)] = &DecodeField<I>), ...);
  return decoders;
}

constexpr auto kFieldDecoders = FieldDecoders(std::make_index_sequence<std::size(kBeaconLayout)>());

std::unique_ptr<CurveTable> Tabulate(double (*curve)(double)) {
  auto table = std::make_unique<CurveTable>();
  for (std::size_t raw = 0; raw < table->size(); ++raw) {
    (*table)[raw] = curve(static_cast<double>(raw));
  }
  return table;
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

namespace beacon_layout {

const CurveTable& BoardCurve() {
  static const auto table = Tabulate(BoardTemperature);
  return *table;
}

const CurveTable& BatteryCurve() {
  static const auto table = Tabulate(BatteryTemperature);
  return *table;
}

}  // namespace beacon_layout

namespace {

// Making the thermistor tables (1 MB, 393,216 pow() calls, about 7 ms) costs as much as
// computing the curves of about 30,000 beacons (0.23 us a beacon more than a lookup): the
// decoder computes them until this process has decoded that many, then makes the tables.
// A start that restores a history of 1000 never pays for them, and a long import pays for
// the curves at most about 7 ms more than it would with the tables made before it.
constexpr long kDecodesBeforeTables = 32768;

// The tables to decode with now: none until kDecodesBeforeTables decodes.
Curves DecodingCurves() {
  static std::atomic<const Curves*> tables{nullptr};
  static std::atomic<long> decoded_without{0};
  if (const Curves* made = tables.load(std::memory_order_acquire)) return *made;
  if (decoded_without.fetch_add(1, std::memory_order_relaxed) < kDecodesBeforeTables) return {};
  static const Curves made{&BoardCurve(), &BatteryCurve()};
  tables.store(&made, std::memory_order_release);
  return made;
}

}  // namespace

void DecodeValues(const FrameBuffer& frame, TelemetryRecord& record) {
  DecodeFields(frame, record, DecodingCurves(),
               std::make_index_sequence<std::size(kBeaconLayout)>());
}

double DecodeValue(const FrameBuffer& frame, FieldIndex field) {
  if (field < 0 || field >= FieldCount) return 0;
  const Curves curves = DecodingCurves();
  const FieldDecoder decoder = kFieldDecoders[static_cast<std::size_t>(field)];
  return decoder == nullptr ? 0 : decoder(frame, curves);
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
