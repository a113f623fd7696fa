#include "presentation/value_texts.h"

#include <algorithm>
#include <array>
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

struct RuleRow {
  decoding::FieldIndex field;
  Rule rule;
};

// The fields that do not show general number text, in field order; the comment is the
// field's caption.
constexpr RuleRow kRuleRows[] = {
    {5, Opcode},        // Cmd succs opcode
    {6, Opcode},        // Cmd failed opcode
    {7, FailCode},      // Cmd fail code
    {9, SunEclipse},    // Eclipse State ADCS
    {10, OffOn},        // SD Card1 Pwr State
    {11, OffOn},        // SD Card0 Pwr State
    {12, OffOn},        // Bat Heater Pw State
    {13, OffOn},        // SBAND Power State
    {14, OffOn},        // ADCS Power State
    {15, OffOn},        // CIP Power State
    {16, OffOn},        // DAXSS Power State
    {31, OffOn},        // State of CLT Fault
    {32, DeadAlive},    // DAXSS Alive State
    {33, DeadAlive},    // CIP Alive State
    {34, DeadAlive},    // ADCS Alive State
    {35, DeadAlive},    // SBAND Alive State
    {36, DeadAlive},    // UHF Alive State
    {37, DeadAlive},    // SD Card 1 Alive
    {38, DeadAlive},    // SD Card 0 Alive
    {40, TwoDecimal},   // CIP temp 1
    {41, TwoDecimal},   // CIP temp 2
    {42, TwoDecimal},   // CIP temp 3
    {43, TwoDecimal},   // UHF Temperature
    {46, OffOn},        // UHF Locked
    {47, Readback},     // UHF Readback
    {48, OffOn},        // UHF SWD Mode
    {49, OffOn},        // UHF AFC Mode
    {50, OffOn},        // UHF Echo Mode
    {51, Channel},      // UHF Channel
    {52, TwoDecimal},   // SBand PA Curr
    {53, TwoDecimal},   // SBand PA Volt
    {54, TwoDecimal},   // SBand RF Pwr
    {55, TwoDecimal},   // SBand PA Temp
    {56, TwoDecimal},   // SBAND Top Temp
    {57, TwoDecimal},   // SBAND Bott Temp
    {65, SunFine},      // ADCS Mode
    {66, NoYes},        // ADCS Rec SunPoint
    {67, SunPoint},     // ADCS SunPointState
    {68, TwoDecimal},   // ADCS ST Temp
    {69, TwoDecimal},   // ADCS WheelTemp1
    {70, TwoDecimal},   // ADCS WheelTemp2
    {71, TwoDecimal},   // ADCS WheelTemp3
    {72, TwoDecimal},   // ADCS Digi Bus Volt
    {73, TwoDecimal},   // ADCS SunVector1
    {74, TwoDecimal},   // ADCS SunVector2
    {75, TwoDecimal},   // ADCS SunVector3
    {76, TwoDecimal},   // ADCS WheelSpeed1
    {77, TwoDecimal},   // ADCS WheelSpeed2
    {78, TwoDecimal},   // ADCS WheelSpeed3
    {79, TwoDecimal},   // ADCS BodyFr Rate1
    {80, TwoDecimal},   // ADCS BodyFr Rate2
    {81, TwoDecimal},   // ADCS BodyFr Rate3
    {90, TwoDecimal},   // DAXSS CDH Temp
    {111, TwoDecimal},  // SP0 Voltage
    {125, TwoDecimal},  // OBC Temperature 1
    {126, TwoDecimal},  // EPS Temperature
    {127, TwoDecimal},  // Interface Temp
    {128, TwoDecimal},  // SP0 Temperature
    {129, TwoDecimal},  // Battery 0 Temp
    {130, TwoDecimal},  // SP1 Temperature
    {131, TwoDecimal},  // Bat 1 Temperature
    {132, TwoDecimal},  // SP2 Temperature
    {133, TwoDecimal},  // Battery Gauge 3
    {134, TwoDecimal},  // Bat Temp0 conv.
    {135, TwoDecimal},  // Bat Temp1 conv.
    {136, SystemMode},  // curr System Mode
};

constexpr bool RowsInFieldOrder() {
  decoding::FieldIndex previous = -1;
  for (const RuleRow& row : kRuleRows) {
    if (row.field <= previous || row.field >= decoding::FieldCount) return false;
    previous = row.field;
  }
  return true;
}
static_assert(RowsInFieldOrder(), "one row per field, in field order");

constexpr std::array<Rule, decoding::FieldCount> RulesByField() {
  std::array<Rule, decoding::FieldCount> rules{};
  rules.fill(General);
  for (const RuleRow& row : kRuleRows)
    rules[static_cast<std::size_t>(row.field)] = row.rule;
  return rules;
}

constexpr std::array<Rule, decoding::FieldCount> kRules = RulesByField();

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

bool ShowsText(decoding::FieldIndex field) {
  const Rule rule = kRules[static_cast<std::size_t>(field)];
  return rule != General && rule != TwoDecimal;
}

std::vector<std::string_view> StateTexts(decoding::FieldIndex field) {
  std::vector<std::string_view> texts;
  const auto add = [&texts](std::string_view text) {
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
  };
  const auto add_table = [&add](const auto& table) {
    for (const StateName& entry : table)
      add(entry.text);
  };
  switch (kRules[static_cast<std::size_t>(field)]) {
    case SunEclipse:
      return {"SUN", "ECL"};
    case OffOn:
      return {"OFF", "ON"};
    case DeadAlive:
      return {"DEAD", "ALIVE"};
    case SunFine:
      return {"SUN", "FINE"};
    case NoYes:
      return {"NO", "YES"};
    case FailCode:
      add_table(kFailCodes);
      break;
    case Readback:
      add_table(kReadback);
      break;
    case Channel:
      add_table(kChannels);
      break;
    case SunPoint:
      add_table(kSunPoint);
      break;
    case SystemMode:
      add_table(kSystemModes);
      break;
    case General:
    case TwoDecimal:
    case Opcode:
      break;
  }
  return texts;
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
