/*
 * Turns engineering values back into the 272 octets of a beacon, working the decoder's beacon
 * layout in reverse. EncodeBeacon writes the AX.25 addresses, control and PID octets, then expands
 * kBeaconLayout at compile time into one EncodeField call per entry, in layout order. Each field
 * that owns its octets is either written as the bits of a float or as the raw count that the
 * field's calibration maps nearest to the value: thermistor curves are searched through a
 * value-sorted copy, other calibrations in a small window around an inverted guess. Counts are
 * written little-endian at 1-based frame positions.
 */
#include "tools/beacon_encoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "decoding/beacon_layout.h"

namespace orvante::tools {
namespace {

using namespace decoding::beacon_layout;

// First guess of the raw count, from the inverse of the calibration; the search looks
// around it.
template <FieldLayout L>
double RawGuess(double value) {
  // FloorScale rounds up, so the guess lands on a count whose floor-scaled value reaches the
  // value; calibrations not listed return the value as is.
  if constexpr (L.calibration == Scale) return value / L.k1;
  if constexpr (L.calibration == Scale2) return value / L.k2 / L.k1;
  if constexpr (L.calibration == ScaleOffset) return (value - L.k2) / L.k1;
  if constexpr (L.calibration == FloorScale) return std::ceil(value / L.k1);
  return value;
}

// The counts of a thermistor curve ordered by their value, for a search by value.
struct SortedCurve {
  std::vector<double> values;
  std::vector<std::uint16_t> counts;

  // Sorts the counts by their curve value so that values ascends and counts[i] is the count that
  // gives values[i].
  explicit SortedCurve(const CurveTable& curve) {
    std::vector<std::uint16_t> order(curve.size());
    for (std::size_t raw = 0; raw < order.size(); ++raw)
      order[raw] = static_cast<std::uint16_t>(raw);
    std::sort(order.begin(), order.end(),
              [&curve](std::uint16_t a, std::uint16_t b) { return curve[a] < curve[b]; });
    for (const std::uint16_t raw : order) {
      values.push_back(curve[raw]);
      counts.push_back(raw);
    }
  }

  // The lowest count among those whose value lies nearest to value.
  long long Nearest(double value) const {
    // Every distance is infinite: the lowest count of all.
    if (std::isinf(value)) return 0;
    // lower_bound gives the first value not below the target, so the nearest values lie at split-1
    // and split.
    const auto split = static_cast<std::size_t>(
        std::lower_bound(values.begin(), values.end(), value) - values.begin());
    const auto distance = [&](std::size_t i) { return std::abs(values[i] - value); };
    // Distances grow away from the split on both sides.
    double best = std::numeric_limits<double>::infinity();
    if (split > 0) best = distance(split - 1);
    if (split < values.size()) best = std::min(best, distance(split));
    std::uint16_t lowest = std::numeric_limits<std::uint16_t>::max();
    // Ties are collected on both sides. For values {1, 2, 2, 3} with counts {5, 3, 7, 1} and
    // target 2: split is 1, best 0, the left walk stops at once, the right walk takes indexes 1
    // and 2, and the result is count 3.
    for (std::size_t i = split; i > 0 && distance(i - 1) == best; --i)
      lowest = std::min(lowest, counts[i - 1]);
    for (std::size_t i = split; i < values.size() && distance(i) == best; ++i)
      lowest = std::min(lowest, counts[i]);
    return lowest;
  }
};

// Built once for all fields of a curve.
const SortedCurve& SortedCurveOf(Calibration curve) {
  // Function-local statics: each curve is sorted on first use only, and the C++ runtime
  // initialises them once even across threads.
  static const SortedCurve board(BoardCurve());
  static const SortedCurve battery(BatteryCurve());
  return curve == Board ? board : battery;
}

// The raw count whose calibrated value lies nearest to value, within the field's range;
// of equally near counts the lowest.
template <FieldLayout L>
long long NearestRaw(double value) {
  // A NaN value has no nearest count and becomes raw 0.
  if (std::isnan(value)) return 0;
  if constexpr (L.calibration == Board || L.calibration == Battery) {
    return SortedCurveOf(L.calibration).Nearest(value);
  } else {
    constexpr int bits = 8 * Width(L.reader);
    // The range follows the reader: a signed 2-octet field spans -32768 to 32767, an unsigned one
    // 0 to 65535.
    constexpr long long low = IsSigned(L.reader) ? -(1LL << (bits - 1)) : 0;
    constexpr long long high = IsSigned(L.reader) ? (1LL << (bits - 1)) - 1 : (1LL << bits) - 1;
    static const Curves curves{&BoardCurve(), &BatteryCurve()};
    const auto distance = [&value](long long raw) {
      return std::abs(Calibrate<L>(static_cast<double>(raw), curves) - value);
    };
    // Clamping before the conversion keeps a huge value such as 1e30 inside the range of long
    // long.
    const double guess =
        std::clamp(RawGuess<L>(value), static_cast<double>(low), static_cast<double>(high));
    const auto centre = static_cast<long long>(std::nearbyint(guess));
    long long best = std::clamp(centre, low, high);
    // Checks the five counts centre-2 to centre+2 that lie in range; a count replaces best only
    // when strictly nearer.
    for (long long raw = centre - 2; raw <= centre + 2; ++raw) {
      if (raw < low || raw > high) continue;
      if (distance(raw) < distance(best)) best = raw;
    }
    return best;
  }
}

void PutLittleEndian(BeaconOctets& octets, int position, int width, std::uint32_t bits) {
  for (int k = 0; k < width; ++k) {
    // Position is 1-based: width 2, bits 0x1234 at position 20 write 0x34 to octets[19] and 0x12
    // to octets[20].
    octets[static_cast<std::size_t>(position - 1 + k)] = static_cast<std::uint8_t>(bits >> (8 * k));
  }
}

void PutAddress(BeaconOctets& octets, int position, const std::string& call, int ssid, bool last) {
  for (int k = 0; k < 6; ++k) {
    const auto index = static_cast<std::size_t>(k);
    // Calls shorter than six characters are padded with blanks and longer ones cut to six; each
    // character is shifted left one bit.
    const char c = index < call.size() ? call[index] : ' ';
    octets[static_cast<std::size_t>(position - 1 + k)] =
        static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) << 1);
  }
  // The SSID octet follows the six call octets, so for position 1 it is octets[6]; source SSID 1
  // with last set gives 0x60 | 0x02 | 1 = 0x63.
  octets[static_cast<std::size_t>(position + 5)] =
      static_cast<std::uint8_t>(0x60 | ((ssid & 0x0F) << 1) | (last ? 1 : 0));
}

template <FieldLayout L>
void EncodeField(const std::array<double, decoding::FieldCount>& values, BeaconOctets& octets) {
  // Fields whose octets are written by another field are skipped entirely.
  if constexpr (OwnsOctets(L)) {
    const double value = values[static_cast<std::size_t>(L.field)];
    std::uint32_t bits = 0;
    if constexpr (L.reader == Float32) {
      bits = std::bit_cast<std::uint32_t>(static_cast<float>(value));
    } else {
      // A negative count turns into its two's complement here, and PutLittleEndian keeps only the
      // reader's width of low octets.
      bits = static_cast<std::uint32_t>(NearestRaw<L>(value));  // two's complement if signed
    }
    PutLittleEndian(octets, L.position, Width(L.reader), bits);
  }
}

template <std::size_t... I>
void EncodeFields(const std::array<double, decoding::FieldCount>& values, BeaconOctets& octets,
                  std::index_sequence<I...>) {
  (EncodeField<kBeaconLayout[I]>(values, octets), ...);
}

}  // namespace

BeaconOctets EncodeBeacon(const BeaconContent& content) {
  // Zero-initialised, so octets that no field writes stay 0.
  BeaconOctets octets{};
  PutAddress(octets, 1, content.destination, content.destination_ssid, false);
  // The source address comes last, so only its SSID octet carries the end bit.
  PutAddress(octets, 8, content.source, content.source_ssid, true);
  octets[14] = 0x03;  // position 15: UI frame
  octets[15] = 0xF0;  // position 16: no layer 3
  EncodeFields(content.values, octets, std::make_index_sequence<std::size(kBeaconLayout)>());
  return octets;
}

decoding::FrameBuffer ToFrameBuffer(std::span<const std::uint8_t> octets) {
  decoding::FrameBuffer frame;
  frame.StoreRun(octets, 1);
  return frame;
}

}  // namespace orvante::tools
