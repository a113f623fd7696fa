#include "presentation/value_texts.h"

#include <cstddef>
#include <string_view>

#include "decoding/field_catalogue.h"
#include "presentation/number_text.h"

namespace orvante::presentation {
namespace {

enum class Rule {
  General,
  TwoDecimal,
  Opcode,
  SunEclipse,  // 0 "SUN", else "ECL"
  OffOn,       // 0 "OFF", else "ON"
  DeadAlive,   // 0 "DEAD", else "ALIVE"
  SunFine,     // 0 "SUN", else "FINE"
  NoYes,       // 0 "NO", else "YES"
  FailCode,    // table of command fail codes
  Readback,    // table of UHF readback states
  Channel,     // table of UHF channels
  SunPoint,    // table of sun-point states
  SystemMode,  // table of system modes
};

using enum Rule;

// Display rule of every field, one per field in field order.
constexpr std::array<Rule, decoding::FieldCount> kRules = {
    General,    General,    General,    General,    General,                             // 0-4
    Opcode,     Opcode,     FailCode,   General,    SunEclipse,                          // 5-9
    OffOn,      OffOn,      OffOn,      OffOn,      OffOn,      OffOn,      OffOn,       // 10-16
    General,    General,    General,    General,    General,    General,    General,     // 17-23
    General,    General,    General,    General,    General,    General,    General,     // 24-30
    OffOn,                                                                               // 31
    DeadAlive,  DeadAlive,  DeadAlive,  DeadAlive,  DeadAlive,  DeadAlive,  DeadAlive,   // 32-38
    General,                                                                             // 39
    TwoDecimal, TwoDecimal, TwoDecimal, TwoDecimal,                                      // 40-43
    General,    General,                                                                 // 44-45
    OffOn,      Readback,   OffOn,      OffOn,      OffOn,      Channel,                 // 46-51
    TwoDecimal, TwoDecimal, TwoDecimal, TwoDecimal, TwoDecimal, TwoDecimal,              // 52-57
    General,    General,    General,    General,    General,    General,    General,     // 58-64
    SunFine,    NoYes,      SunPoint,                                                    // 65-67
    TwoDecimal, TwoDecimal, TwoDecimal, TwoDecimal, TwoDecimal, TwoDecimal, TwoDecimal,  // 68-74
    TwoDecimal, TwoDecimal, TwoDecimal, TwoDecimal, TwoDecimal, TwoDecimal, TwoDecimal,  // 75-81
    General,    General,    General,    General,    General,    General,    General,
    General,     // 82-89
    TwoDecimal,  // 90
    General,    General,    General,    General,    General,    General,    General,
    General,    General,    General,  // 91-100
    General,    General,    General,    General,    General,    General,    General,
    General,    General,    General,  // 101-110
    TwoDecimal,                       // 111
    General,    General,    General,    General,    General,    General,    General,
    General,    General,    General,                                         // 112-121
    General,    General,    General,                                         // 122-124
    TwoDecimal, TwoDecimal, TwoDecimal, TwoDecimal, TwoDecimal, TwoDecimal,  // 125-130
    TwoDecimal, TwoDecimal, TwoDecimal, TwoDecimal, TwoDecimal,              // 131-135
    SystemMode,                                                              // 136
};

struct StateName {
  double value;
  std::string_view text;
};

constexpr StateName kFailCodes[] = {{0, "SUCCESS"}, {1, "MODE"},   {2, "ARM"},    {3, "SOURCE"},
                                    {4, "OPCODE"},  {5, "METHOD"}, {6, "LENGTH"}, {7, "RANGE"}};
constexpr StateName kReadback[] = {{0, "N"}, {1, "B"}, {2, "T"}};
constexpr StateName kChannels[] = {{0, "A"}, {1, "B"}, {2, "D"}};
constexpr StateName kSunPoint[] = {{0, "UNDEF"},     {1, "UNDEF"},     {2, "SEARCH:INIT"},
                                   {3, "SEARCHING"}, {4, "WAITING"},   {5, "CONVERGING"},
                                   {6, "ON_SUN"},    {7, "NOT_ACTIVE"}};
constexpr StateName kSystemModes[] = {{0, "PHOENIX"}, {1, "SAVE"}, {2, "SCID"}, {3, "SCIC"}};

template <std::size_t N>
std::string StateText(const StateName (&table)[N], double value) {
  for (const StateName& entry : table) {
    if (entry.value == value) return std::string(entry.text);
  }
  return GeneralNumberText(value);
}

std::string Pair(double value, std::string_view zero, std::string_view other) {
  return std::string(value == 0 ? zero : other);
}

}  // namespace

std::string ValueText(decoding::FieldIndex field, double value) {
  switch (kRules[static_cast<std::size_t>(field)]) {
    case General:
      return GeneralNumberText(value);
    case TwoDecimal:
      return TwoDecimalText(value);
    case Opcode: {
      // The opcode fields hold one octet; anything else has no name.
      const bool octet = value >= 0 && value <= 255 && value == static_cast<int>(value);
      return octet ? std::string(decoding::OpcodeName(static_cast<int>(value))) : std::string();
    }
    case SunEclipse:
      return Pair(value, "SUN", "ECL");
    case OffOn:
      return Pair(value, "OFF", "ON");
    case DeadAlive:
      return Pair(value, "DEAD", "ALIVE");
    case SunFine:
      return Pair(value, "SUN", "FINE");
    case NoYes:
      return Pair(value, "NO", "YES");
    case FailCode:
      return StateText(kFailCodes, value);
    case Readback:
      return StateText(kReadback, value);
    case Channel:
      return StateText(kChannels, value);
    case SunPoint:
      return StateText(kSunPoint, value);
    case SystemMode:
      return StateText(kSystemModes, value);
  }
  return GeneralNumberText(value);
}

std::string ObcTimestampLine(const decoding::TelemetryRecord& record) {
  return "OBC Timestamp: " + record.ObcTimestamp;
}

std::string RxTimestampLine(const decoding::TelemetryRecord& record) {
  return "RX Timestamp: " + record.RxTimestamp;
}

RecordTexts TextsOfRecord(const decoding::TelemetryRecord& record) {
  RecordTexts texts;
  for (decoding::FieldIndex field = 0; field < decoding::FieldCount; ++field) {
    const auto i = static_cast<std::size_t>(field);
    texts.cells[i] = ValueText(field, record.Values[i]);
  }
  texts.obc_line = ObcTimestampLine(record);
  texts.rx_line = RxTimestampLine(record);
  return texts;
}

}  // namespace orvante::presentation
