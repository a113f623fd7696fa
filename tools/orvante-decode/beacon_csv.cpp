#include "tools/orvante-decode/beacon_csv.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>

#include "decoding/beacon_layout.h"
#include "presentation/decimal_digits.h"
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

// Calibrations that give whole numbers from a whole-number reader: masks, a mask divided by
// a divisor of its lowest bit, and the whole part of a product.
constexpr bool GivesWhole(const FieldLayout& layout) {
  if (layout.reader == Float32) return false;
  if (layout.calibration == Mask || layout.calibration == FloorScale) return true;
  if (layout.calibration != MaskDivide) return false;
  const int lowest_bit = layout.bit_or_mask & -layout.bit_or_mask;
  return layout.k1 >= 1 && static_cast<double>(static_cast<int>(layout.k1)) == layout.k1 &&
         lowest_bit % static_cast<int>(layout.k1) == 0;
}

template <FieldLayout L>
std::int64_t WholeValue(const FrameBuffer& frame) {
  const std::int64_t raw = ReadWhole<L>(frame);
  if constexpr (L.calibration == Mask) return raw & L.bit_or_mask;
  if constexpr (L.calibration == MaskDivide) {
    return (raw & L.bit_or_mask) / static_cast<std::int64_t>(L.k1);
  }
  if constexpr (L.calibration == FloorScale) {
    static_assert(L.k1 < 1000, "the whole part has at most eight digits");
    return static_cast<std::int64_t>(std::floor(static_cast<double>(raw) * L.k1));
  }
}

// Writes a whole number as the general number text writes it; Small: its magnitude is below
// 10^8.
template <bool Small>
[[gnu::always_inline]] inline char* WriteWhole(char* out, std::int64_t value) {
  *out = '-';
  out += value < 0 ? 1 : 0;
  const auto magnitude = static_cast<std::uint64_t>(value < 0 ? -value : value);
  if constexpr (Small) {
    return presentation::digits::WriteSmallUnsigned(out, static_cast<std::uint32_t>(magnitude));
  }
  return presentation::digits::WriteUnsigned(out, magnitude);
}

// Whole numbers read with at most 16 bits stay below 10^8 through the calibrations that
// keep them whole (a scale before the whole part is taken is checked where it is used).
constexpr bool IsSmall(const FieldLayout& layout) {
  return layout.reader != UInt32 && layout.reader != Int32 && layout.reader != Float32;
}

// A calibration constant (k1, or k1 * k2) that is a short decimal: mantissa / 10^places.
struct ShortDecimal {
  std::int64_t mantissa = 0;
  int places = -1;  // -1: the constant is no short decimal
};

constexpr ShortDecimal AsShortDecimal(double k) {
  double scaled = k;
  for (int places = 0; places <= 8; ++places, scaled *= 10) {
    const auto mantissa = static_cast<std::int64_t>(scaled + 0.5);
    const double off = scaled - static_cast<double>(mantissa);
    if (mantissa > 0 && off < 1e-6 && off > -1e-6) return {mantissa, places};
  }
  return {};
}

// Whole-number readers of at most 16 bits, scaled by a short decimal constant: the value's
// 15-digit text is the exact decimal raw * mantissa / 10^places. The double product errs
// by a few units in its 17th digit, too little to move its rounding to 15; the decoder's
// tests check every raw value of every such field against the general text.
template <FieldLayout L>
constexpr ShortDecimal kScaledDecimal = [] {
  if (!IsSmall(L)) return ShortDecimal{};
  if (L.calibration == Scale) return AsShortDecimal(L.k1);
  if (L.calibration == Scale2) return AsShortDecimal(L.k1 * L.k2);
  return ShortDecimal{};
}();

// Writes units / 10^Places as the general number text writes it: no trailing zeros in the
// decimals, no point when there are none, "-" only before a value other than 0.
template <int Places>
[[gnu::always_inline]] inline char* WriteScaled(char* out, std::int64_t units) {
  *out = '-';
  out += units < 0 ? 1 : 0;
  const auto magnitude = static_cast<std::uint64_t>(units < 0 ? -units : units);
  constexpr std::uint64_t kUnit = presentation::digits::kPowersOfTen[Places];
  out =
      presentation::digits::WriteSmallUnsigned(out, static_cast<std::uint32_t>(magnitude / kUnit));
  if constexpr (Places > 0) {
    const auto decimals = static_cast<std::uint32_t>(magnitude % kUnit);
    if (decimals == 0) return out;
    const std::uint64_t word = presentation::digits::LastDigits(Places, decimals);
    *out = '.';
    std::memcpy(out + 1, &word, sizeof word);
    out += 1 + Places - presentation::digits::TrailingZeros(Places, word);
  }
  return out;
}

// The general number texts of a thermistor curve for every count, written once: eight
// fields of every line would otherwise need the general text, the slowest to write.
class CurveTexts {
 public:
  explicit CurveTexts(const CurveTable& curve) : entries_(std::make_unique<Entry[]>(curve.size())) {
    char text[presentation::kGeneralNumberTextMax];
    for (std::size_t raw = 0; raw < curve.size(); ++raw) {
      const char* end = presentation::WriteGeneralNumberText(text, curve[raw]);
      // The longest general text has 22 characters.
      std::memcpy(entries_[raw].text, text, sizeof entries_[raw].text);
      entries_[raw].size = static_cast<std::uint8_t>(end - text);
    }
  }

  const void* At(std::int64_t raw) const { return &entries_[static_cast<std::size_t>(raw)]; }

  // Writes the text of the count raw; the 31 bytes from out on may be written.
  char* Write(char* out, std::int64_t raw) const {
    const Entry& entry = entries_[static_cast<std::size_t>(raw)];
    std::memcpy(out, entry.text, sizeof entry.text);
    return out + entry.size;
  }

 private:
  // One entry a half cache line.
  struct Entry {
    char text[31];
    std::uint8_t size;
  };
  std::unique_ptr<Entry[]> entries_;
};

struct Texts {
  Curves curves;
  CurveTexts board{*curves.board};
  CurveTexts battery{*curves.battery};
};

// The fields before L that have no row (never decoded) hold 0.
template <std::size_t I>
constexpr int kSkippedBefore = kBeaconLayout[I].field -
                               (I == 0 ? 0 : kBeaconLayout[I - 1].field + 1);

template <std::size_t I>
char* WriteField(char* out, const FrameBuffer& frame, const Texts& texts) {
  constexpr FieldLayout L = kBeaconLayout[I];
  for (int k = 0; k < kSkippedBefore<I>; ++k) {
    *out++ = '0';
    *out++ = ';';
  }
  constexpr ShortDecimal kScale = kScaledDecimal<L>;
  if constexpr (L.reader == Bit && L.calibration == Raw) {
    *out++ = static_cast<char>('0' + ReadWhole<L>(frame));
  } else if constexpr (IsWhole(L)) {
    out = WriteWhole<IsSmall(L)>(out, ReadWhole<L>(frame));
  } else if constexpr (GivesWhole(L)) {
    out = WriteWhole<IsSmall(L)>(out, WholeValue<L>(frame));
  } else if constexpr (L.calibration == Board || L.calibration == Battery) {
    out = (L.calibration == Board ? texts.board : texts.battery).Write(out, ReadWhole<L>(frame));
  } else if constexpr (kScale.places >= 0) {
    static_assert(65536 * static_cast<std::uint64_t>(kScale.mantissa) <
                      100000000 * presentation::digits::kPowersOfTen[kScale.places],
                  "the whole part has at most eight digits");
    out = WriteScaled<kScale.places>(out, ReadWhole<L>(frame) * kScale.mantissa);
  } else {
    out = presentation::WriteGeneralNumberText(out, Calibrate<L>(ReadRaw<L>(frame), texts.curves));
  }
  *out++ = ';';
  return out;
}

// Asks for the curve texts of the thermistor fields ahead of their turn: the tables are
// large, and each lookup would otherwise wait for memory on its own.
template <std::size_t I>
void Prefetch(const FrameBuffer& frame, const Texts& texts) {
  constexpr FieldLayout L = kBeaconLayout[I];
  if constexpr (L.calibration == Board || L.calibration == Battery) {
    __builtin_prefetch(
        (L.calibration == Board ? texts.board : texts.battery).At(ReadWhole<L>(frame)));
  }
}

template <std::size_t... I>
char* WriteFields(char* out, const FrameBuffer& frame, const Texts& texts,
                  std::index_sequence<I...>) {
  (Prefetch<I>(frame, texts), ...);
  ((out = WriteField<I>(out, frame, texts)), ...);
  return out;
}

static_assert(std::end(kBeaconLayout)[-1].field == decoding::FieldCount - 1,
              "the table's last row is the last field");

}  // namespace

char* WriteBeaconCsvLine(char* out, std::string_view rx_timestamp, const FrameBuffer& frame) {
  static const Texts texts{{&BoardCurve(), &BatteryCurve()}};
  std::memcpy(out, rx_timestamp.data(), rx_timestamp.size());
  out += rx_timestamp.size();
  *out++ = ';';
  out = WriteFields(out, frame, texts, std::make_index_sequence<std::size(kBeaconLayout)>());
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

}  // namespace orvante::tools
