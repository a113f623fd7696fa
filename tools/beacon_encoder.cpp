#include "tools/beacon_encoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "decoding/conversions.h"

namespace orvante::tools {
namespace {

enum class Kind { UInt, Int, Float };

// Inverses of the decoder's calibrations: the decoder computes value = f(raw).
enum class Curve {
  Raw,          // raw
  Scale,        // raw * k1
  Scale2,       // (raw * k1) * k2
  ScaleOffset,  // (raw * k1) + k2
  FloorScale,   // Int(raw * k1)
  Board,        // BoardTemperature(raw)
  Battery,      // BatteryTemperature(raw)
};

struct FieldEncoding {
  decoding::FieldIndex field;
  int position;  // first octet, 1-based; multi-octet fields are little-endian
  int width;     // octets
  Kind kind;
  Curve curve;
  double k1;
  double k2;
};

using enum Kind;
using enum Curve;

// Fields that own their octets, in field order.
constexpr FieldEncoding kEncodings[] = {
    {0, 23, 4, UInt, Raw, 0, 0},
    {1, 27, 2, UInt, Raw, 0, 0},
    {2, 29, 1, UInt, Raw, 0, 0},
    {3, 30, 1, UInt, Raw, 0, 0},
    {4, 31, 1, UInt, Raw, 0, 0},
    {5, 32, 1, UInt, Raw, 0, 0},
    {6, 33, 1, UInt, Raw, 0, 0},
    {7, 34, 1, UInt, Raw, 0, 0},
    {8, 35, 1, UInt, Raw, 0, 0},
    {17, 36, 4, UInt, Raw, 0, 0},
    {18, 40, 4, UInt, Raw, 0, 0},
    {19, 44, 4, UInt, Raw, 0, 0},
    {20, 48, 4, UInt, Raw, 0, 0},
    {21, 52, 4, UInt, Raw, 0, 0},
    {22, 56, 4, UInt, Raw, 0, 0},
    {23, 60, 4, UInt, Raw, 0, 0},
    {24, 64, 4, UInt, Raw, 0, 0},
    {25, 68, 4, UInt, Raw, 0, 0},
    {26, 72, 4, UInt, Raw, 0, 0},
    {27, 76, 4, UInt, Raw, 0, 0},
    {28, 80, 4, UInt, Raw, 0, 0},
    {29, 84, 4, UInt, Raw, 0, 0},
    {30, 88, 1, UInt, Raw, 0, 0},
    {39, 89, 4, UInt, Raw, 0, 0},
    {40, 93, 2, Int, Scale, 0.007813, 0},
    {41, 95, 2, Int, Scale, 0.007813, 0},
    {42, 97, 2, Int, Scale, 0.007813, 0},
    {43, 99, 1, Int, Raw, 0, 0},
    {45, 100, 1, UInt, Raw, 0, 0},
    {52, 101, 2, UInt, Scale2, 4e-5, 1000},
    {53, 103, 2, UInt, Scale, 0.004, 0},
    {54, 105, 2, UInt, Scale, 0.001139, 0},
    {55, 107, 2, UInt, ScaleOffset, 0.073242, -50},
    {56, 109, 2, UInt, Scale, 0.0625, 0},
    {57, 111, 2, UInt, Scale, 0.0625, 0},
    {58, 113, 1, UInt, Raw, 0, 0},
    {59, 114, 1, UInt, Raw, 0, 0},
    {60, 115, 4, UInt, Raw, 0, 0},
    {61, 119, 1, UInt, Raw, 0, 0},
    {68, 120, 1, Int, Scale, 0.8, 0},
    {69, 121, 2, Int, Scale, 0.005, 0},
    {70, 123, 2, Int, Scale, 0.005, 0},
    {71, 125, 2, Int, Scale, 0.005, 0},
    {72, 127, 2, Int, Scale, 0.00125, 0},
    {73, 129, 2, Int, Scale, 0.0001, 0},
    {74, 131, 2, Int, Scale, 0.0001, 0},
    {75, 133, 2, Int, Scale, 0.0001, 0},
    {76, 135, 2, Int, Scale, 0.4, 0},
    {77, 137, 2, Int, Scale, 0.4, 0},
    {78, 139, 2, Int, Scale, 0.4, 0},
    {79, 141, 4, Int, Raw, 0, 0},
    {80, 145, 4, Int, Raw, 0, 0},
    {81, 149, 4, Int, Raw, 0, 0},
    {85, 165, 4, UInt, Raw, 0, 0},
    {86, 169, 1, UInt, Raw, 0, 0},
    {87, 170, 1, UInt, Raw, 0, 0},
    {88, 171, 1, UInt, Raw, 0, 0},
    {89, 172, 2, UInt, Raw, 0, 0},
    {90, 174, 2, Int, Scale, 0.003906, 0},
    {91, 176, 4, UInt, Raw, 0, 0},
    {92, 180, 2, UInt, Raw, 0, 0},
    {93, 182, 2, UInt, Raw, 0, 0},
    {94, 184, 2, UInt, Raw, 0, 0},
    {95, 186, 2, UInt, FloorScale, 0.003906, 0},
    {96, 188, 2, UInt, Scale2, 0.0005, 1000},
    {97, 190, 2, UInt, Scale, 0.001, 0},
    {98, 192, 2, UInt, Scale2, 0.0005, 1000},
    {99, 194, 2, UInt, Scale, 0.001, 0},
    {100, 196, 2, UInt, Scale2, 0.0005, 1000},
    {101, 198, 2, UInt, Scale, 0.001, 0},
    {102, 200, 2, UInt, Scale2, 0.0005, 1000},
    {103, 202, 2, UInt, Scale, 0.001, 0},
    {104, 204, 2, UInt, Scale2, 0.0005, 1000},
    {105, 206, 2, UInt, Scale, 0.001, 0},
    {106, 208, 2, UInt, Scale2, 0.0005, 1000},
    {107, 210, 2, UInt, Scale, 0.001, 0},
    {108, 212, 2, UInt, Scale2, 0.0005, 1000},
    {109, 214, 2, UInt, Scale, 0.001, 0},
    {110, 216, 2, UInt, Scale2, 0.00125, 1000},
    {111, 218, 2, UInt, Scale, 0.00125, 0},
    {112, 220, 2, UInt, Raw, 0, 0},
    {113, 222, 2, UInt, Scale2, 0.0005, 1000},
    {114, 224, 2, UInt, Scale, 0.001, 0},
    {115, 226, 2, UInt, Scale2, 0.0005, 1000},
    {116, 228, 2, UInt, Scale, 0.001, 0},
    {117, 230, 2, UInt, Scale2, 0.0005, 1000},
    {118, 232, 2, UInt, Scale, 0.001, 0},
    {119, 234, 2, UInt, Scale2, 0.0005, 1000},
    {120, 236, 2, UInt, Scale, 0.001, 0},
    {121, 238, 2, UInt, Scale2, 0.0005, 1000},
    {122, 240, 2, UInt, Scale, 0.001, 0},
    {123, 242, 2, UInt, Scale2, 0.0005, 1000},
    {124, 244, 2, UInt, Scale, 0.001, 0},
    {125, 246, 2, UInt, Board, 0, 0},
    {126, 248, 2, UInt, Board, 0, 0},
    {127, 250, 2, UInt, Board, 0, 0},
    {128, 252, 2, UInt, Board, 0, 0},
    {129, 254, 2, UInt, Battery, 0, 0},
    {130, 256, 2, UInt, Board, 0, 0},
    {131, 258, 2, UInt, Battery, 0, 0},
    {132, 260, 2, UInt, Board, 0, 0},
    {133, 262, 2, UInt, FloorScale, 0.003906, 0},
    {134, 264, 4, Float, Raw, 0, 0},
    {135, 268, 4, Float, Raw, 0, 0},
    {136, 272, 1, UInt, Raw, 0, 0},
};

// The calibrated value of a raw count, with the decoder's order of operations.
double Calibrated(const FieldEncoding& e, double raw) {
  switch (e.curve) {
    case Raw:
      return raw;
    case Scale:
      return raw * e.k1;
    case Scale2:
      return raw * e.k1 * e.k2;
    case ScaleOffset:
      return raw * e.k1 + e.k2;
    case FloorScale:
      return std::floor(raw * e.k1);
    case Board:
      return decoding::BoardTemperature(raw);
    case Battery:
      return decoding::BatteryTemperature(raw);
  }
  return raw;
}

// First guess of the raw count; the search looks around it.
double RawGuess(const FieldEncoding& e, double value) {
  switch (e.curve) {
    case Scale:
      return value / e.k1;
    case Scale2:
      return value / e.k2 / e.k1;
    case ScaleOffset:
      return (value - e.k2) / e.k1;
    case FloorScale:
      return std::ceil(value / e.k1);
    default:
      return value;
  }
}

// Calibrated values of all 65536 counts of a thermistor curve, computed once.
const std::vector<double>& CurveTable(Curve curve) {
  static const auto tabulate = [](double (*f)(double)) {
    std::vector<double> table(65536);
    for (std::size_t raw = 0; raw < table.size(); ++raw)
      table[raw] = f(static_cast<double>(raw));
    return table;
  };
  static const std::vector<double> board = tabulate(decoding::BoardTemperature);
  static const std::vector<double> battery = tabulate(decoding::BatteryTemperature);
  return curve == Board ? board : battery;
}

long long NearestRaw(const FieldEncoding& e, double value) {
  const int bits = 8 * e.width;
  const long long low = e.kind == Int ? -(1LL << (bits - 1)) : 0;
  const long long high = e.kind == Int ? (1LL << (bits - 1)) - 1 : (1LL << bits) - 1;
  if (std::isnan(value)) return 0;
  if (e.curve == Board || e.curve == Battery) {
    const std::vector<double>& table = CurveTable(e.curve);
    std::size_t best = 0;
    for (std::size_t raw = 1; raw < table.size(); ++raw) {
      if (std::abs(table[raw] - value) < std::abs(table[best] - value)) best = raw;
    }
    return static_cast<long long>(best);
  }
  const double guess =
      std::clamp(RawGuess(e, value), static_cast<double>(low), static_cast<double>(high));
  const auto centre = static_cast<long long>(std::nearbyint(guess));
  long long best = std::clamp(centre, low, high);
  for (long long raw = centre - 2; raw <= centre + 2; ++raw) {
    if (raw < low || raw > high) continue;
    const double distance = std::abs(Calibrated(e, static_cast<double>(raw)) - value);
    if (distance < std::abs(Calibrated(e, static_cast<double>(best)) - value)) best = raw;
  }
  return best;
}

void PutLittleEndian(BeaconOctets& octets, int position, int width, std::uint32_t bits) {
  for (int k = 0; k < width; ++k) {
    octets[static_cast<std::size_t>(position - 1 + k)] = static_cast<std::uint8_t>(bits >> (8 * k));
  }
}

void PutAddress(BeaconOctets& octets, int position, const std::string& call, int ssid, bool last) {
  for (int k = 0; k < 6; ++k) {
    const auto index = static_cast<std::size_t>(k);
    const char c = index < call.size() ? call[index] : ' ';
    octets[static_cast<std::size_t>(position - 1 + k)] =
        static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) << 1);
  }
  octets[static_cast<std::size_t>(position + 5)] =
      static_cast<std::uint8_t>(0x60 | ((ssid & 0x0F) << 1) | (last ? 1 : 0));
}

}  // namespace

BeaconOctets EncodeBeacon(const BeaconContent& content) {
  BeaconOctets octets{};
  PutAddress(octets, 1, content.destination, content.destination_ssid, false);
  PutAddress(octets, 8, content.source, content.source_ssid, true);
  octets[14] = 0x03;  // position 15: UI frame
  octets[15] = 0xF0;  // position 16: no layer 3
  for (const FieldEncoding& e : kEncodings) {
    const double value = content.values[static_cast<std::size_t>(e.field)];
    std::uint32_t bits = 0;
    if (e.kind == Float) {
      bits = std::bit_cast<std::uint32_t>(static_cast<float>(value));
    } else {
      bits = static_cast<std::uint32_t>(NearestRaw(e, value));  // two's complement for Int
    }
    PutLittleEndian(octets, e.position, e.width, bits);
  }
  return octets;
}

decoding::FrameBuffer ToFrameBuffer(std::span<const std::uint8_t> octets) {
  decoding::FrameBuffer frame;
  frame.StoreRun(octets, 1);
  return frame;
}

}  // namespace orvante::tools
