#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decoding/telemetry_record.h"

namespace orvante::presentation {

// The range a value is in, and the limit state of a field. The numbers are kept in the
// archive's limit events: never renumber them.
enum class LimitState : std::uint8_t {
  Green = 0,
  YellowLow = 1,
  YellowHigh = 2,
  RedLow = 3,
  RedHigh = 4,
  Yellow = 5,  // the grid's text of the value is one of the field's yellow texts
  Red = 6,     // the grid's text of the value is one of the field's red texts
};
inline constexpr int kLimitStateCount = 7;

enum class Severity : std::uint8_t { Green, Yellow, Red };

Severity SeverityOf(LimitState state);
// "green", "yellow low", "yellow high", "red low", "red high", "yellow", "red".
std::string_view LimitStateName(LimitState state);
// The state of a stored number; nullopt for a number no state has.
std::optional<LimitState> LimitStateOfNumber(std::int64_t number);

// The limits of one field as the limits file sets them; every part may be left out.
struct FieldLimits {
  std::optional<double> red_low;
  std::optional<double> yellow_low;
  std::optional<double> yellow_high;
  std::optional<double> red_high;
  // Samples in a row that must fall in one new range before the field's state changes.
  int persistence = 1;
  // For fields shown as text: the texts that are yellow or red, upper-case.
  std::vector<std::string> yellow_texts;
  std::vector<std::string> red_texts;

  // True when any limit or text is set (a persistence alone is no limit).
  bool HasLimits() const;
  bool operator==(const FieldLimits&) const = default;
};

using LimitsTable = std::array<FieldLimits, decoding::FieldCount>;

// The range of a number against the numeric limits alone. Reaching a limit is in its
// range: a value equal to RED_HIGH is red high, one equal to YELLOW_LOW is yellow low.
// Red goes before yellow; a NaN reaches no limit and is green.
LimitState NumberRange(const FieldLimits& limits, double value);

// The limits of every field, ready to check values against.
class Limits {
 public:
  Limits();
  explicit Limits(LimitsTable table);

  const FieldLimits& Of(decoding::FieldIndex field) const {
    return table_[static_cast<std::size_t>(field)];
  }
  const LimitsTable& table() const { return table_; }
  bool HasLimits(decoding::FieldIndex field) const { return Of(field).HasLimits(); }
  // The fields with limits, in field order.
  const std::vector<decoding::FieldIndex>& LimitedFields() const { return limited_; }

  int Persistence(decoding::FieldIndex field) const {
    return persistence_[static_cast<std::size_t>(field)];
  }

  // The range of one value: the numeric range, and for a field with texts the range of
  // the grid's text of the value (ValueText); the more severe of both, the numeric one
  // when they are alike. Green for a field without limits.
  LimitState RangeOf(decoding::FieldIndex field, double value) const {
    const auto i = static_cast<std::size_t>(field);
    const Bounds& b = bounds_[i];
    // The rule of NumberRange, without branches; a missing limit is NaN and never reached.
    // Later lines win: red low over red high over yellow low over yellow high.
    LimitState range = LimitState::Green;
    range = value >= b.yellow_high ? LimitState::YellowHigh : range;
    range = value <= b.yellow_low ? LimitState::YellowLow : range;
    range = value >= b.red_high ? LimitState::RedHigh : range;
    range = value <= b.red_low ? LimitState::RedLow : range;
    if (text_table_[i] < 0) return range;
    return TextRangeOver(field, value, range);
  }
  // The range of every value of a record, for colouring a record of any road. Changes
  // nothing: no state, no events.
  std::array<LimitState, decoding::FieldCount> RangesOf(
      const decoding::TelemetryRecord& record) const;

  // The closed interval [low, high] of the values that keep a field in state, given that
  // value was just found in it. For a field with texts, or with limits not in rising
  // order, that is the value alone (its range is a function of the value; none for a
  // NaN); for a state no value of the field reaches, an empty interval (low above high).
  struct Interval {
    double low, high;
  };
  Interval IntervalOf(decoding::FieldIndex field, LimitState state, double value) const;

 private:
  // The numeric limits with NaN for a missing one, which no comparison reaches.
  struct Bounds {
    double red_low, yellow_low, yellow_high, red_high;
  };
  // The range of the text of each whole value 0 to 255, the values state and opcode
  // fields hold; other values have their text made and looked up.
  using TextTable = std::array<LimitState, 256>;

  LimitState TextRangeOver(decoding::FieldIndex field, double value, LimitState range) const;

  LimitsTable table_;
  std::array<Bounds, decoding::FieldCount> bounds_{};
  std::array<int, decoding::FieldCount> persistence_{};
  std::array<int, decoding::FieldCount> text_table_{};  // index into text_tables_, or -1
  // The numeric limits are finite and rise strictly, and there are no texts.
  std::array<bool, decoding::FieldCount> by_interval_{};
  std::vector<TextTable> text_tables_;
  std::vector<decoding::FieldIndex> limited_;
};

// A change of a field's limit state, raised by a live record.
struct LimitEvent {
  std::string time;  // the record's receive time, "yyyy-MM-dd HH:mm:ss.fff" UTC
  decoding::FieldIndex field = 0;
  LimitState old_state = LimitState::Green;
  LimitState new_state = LimitState::Green;
  double value = 0.0;  // the value that completed the change
  bool operator==(const LimitEvent&) const = default;
};

// The limit state of every field over the live records, with persistence: a field's state
// changes once `persistence` records in a row fall in one range other than its state, back
// to green too. Every state starts green. Only live records go through it; records of
// imports and of the archive are coloured with Limits::RangesOf and raise no events.
class LimitsMonitor {
 public:
  LimitsMonitor();
  explicit LimitsMonitor(Limits limits);

  // New limits take effect with the next record; the states are kept (a field whose
  // limits are gone returns to green through the next record, with an event), the
  // samples counted towards a change are dropped.
  void SetLimits(Limits limits);
  const Limits& limits() const { return limits_; }

  // Checks a live record received at time, appending the state changes it brings to
  // events, in field order.
  void Check(const decoding::TelemetryRecord& record, std::string_view time,
             std::vector<LimitEvent>& events);
  std::vector<LimitEvent> Check(const decoding::TelemetryRecord& record, std::string_view time);

  LimitState StateOf(decoding::FieldIndex field) const {
    return fields_[static_cast<std::size_t>(field)].state;
  }
  // Sets a field's state without an event, e.g. to the last state the archive kept.
  void RestoreState(decoding::FieldIndex field, LimitState state);

 private:
  struct FieldState {
    LimitState state = LimitState::Green;
    LimitState candidate = LimitState::Green;
    int count = 0;  // records in a row in candidate
  };

  // One sample of a field whose value left its interval.
  void Sample(decoding::FieldIndex field, double value, std::string_view time,
              std::vector<LimitEvent>& events);
  // The interval of the field's state after value (NaN: none known yet), or an empty one
  // while a change is being counted.
  void SetInterval(decoding::FieldIndex field, double value);
  // Lists the fields with limits and those not green: the only ones a record can change.
  void Watch();

  Limits limits_;
  std::array<FieldState, decoding::FieldCount> fields_{};
  // A record needs no more than a look at each value while every value lies in its
  // field's interval: the values that keep the field's state, with nothing counted
  // towards a change. By field, all fields (-inf to +inf for one not watched):
  std::array<double, decoding::FieldCount> low_{};
  std::array<double, decoding::FieldCount> high_{};
  std::vector<decoding::FieldIndex> watched_;
  // The watched fields' intervals side by side, for a file that limits a few fields; an
  // even count, the last slot a field 0 with an interval of every number when needed.
  std::vector<std::size_t> gather_;
  std::vector<double> gather_low_;
  std::vector<double> gather_high_;
  std::array<int, decoding::FieldCount> slot_{};  // position in gather_, or -1
};

// A yellow or red zone of a field's numeric limits, for the faint bands behind a chart's
// data; an open end is an infinity. The limit values are the zones' inner edges.
struct LimitBand {
  double low = 0.0;
  double high = 0.0;
  Severity severity = Severity::Yellow;
  bool operator==(const LimitBand&) const = default;
};
// The zones from the lowest values up: red low, yellow low, yellow high, red high, each
// as far as its limits are given.
std::vector<LimitBand> LimitBands(const FieldLimits& limits);

// The grid's text of a value followed by its unit: "41.20 C", "SAVE", "12".
std::string ValueWithUnit(decoding::FieldIndex field, double value);

// The status line of an event: "CIP temp 1 yellow high (41.20 C)".
std::string LimitEventText(const LimitEvent& event);

// The text of a limit number as the limits file holds it: the shortest text that reads
// back as the same number ("40", "-12.5").
std::string LimitNumberText(double value);

// The tooltip of a value cell: the range the value is in and the field's limits, one per
// line:
//   yellow high
//   red low -20 C, yellow low -10 C, yellow high 40 C, red high 50 C
//   red texts: PHOENIX; yellow texts: SAVE
//   persistence 2
// Empty for a field without limits.
std::string LimitsTooltip(const Limits& limits, decoding::FieldIndex field, double value);

}  // namespace orvante::presentation
