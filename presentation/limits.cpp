/*
 * Classifies telemetry values against per-field limits and reports confirmed state changes. Limits
 * precomputes each field's numeric bounds, with NaN standing for an absent bound. It also records
 * whether one plain interval describes each state and, for text-limited fields, a table of ranges
 * by whole value. LimitsMonitor keeps, for each field, a confirmed state, a candidate state and a
 * count. Watch chooses the fields to look at and gives each an interval whose values cannot change
 * anything. Check first tests a whole record against those intervals with vector comparisons, and
 * calls Sample only for values outside them. Sample applies persistence, emits LimitEvents and
 * then recomputes the interval. The remaining functions build tooltip, event and band texts.
 */
#include "presentation/limits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "decoding/field_catalogue.h"
#include "presentation/value_texts.h"

namespace orvante::presentation {
namespace {

using decoding::FieldCount;
using decoding::FieldIndex;

// Every comparison with NaN is false, so an absent bound puts no value inside an interval built
// from it.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// LimitStateName and LimitStateOfNumber index by the state's number, so these names follow
// LimitState's order.
constexpr std::string_view kStateNames[kLimitStateCount] = {
    "green", "yellow low", "yellow high", "red low", "red high", "yellow", "red"};

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // Only ASCII a–z are folded, by subtracting 32. Other bytes compare as they are. Texts of
    // different lengths never match, because std::equal is given both ends.
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return upper(x) == upper(y);
  });
}

bool Listed(const std::vector<std::string>& texts, std::string_view text) {
  return std::any_of(texts.begin(), texts.end(), [text](const std::string& listed) {
    return SameTextIgnoringCase(listed, text);
  });
}

LimitState TextRange(const FieldLimits& limits, std::string_view text) {
  // Red is tested first, so a text listed in both lists counts as red.
  if (Listed(limits.red_texts, text)) return LimitState::Red;
  if (Listed(limits.yellow_texts, text)) return LimitState::Yellow;
  return LimitState::Green;
}

void AppendLimit(std::string& text, std::string_view name, const std::optional<double>& limit,
                 std::string_view unit) {
  if (!limit) return;
  if (!text.empty()) text += ", ";
  text.append(name).append(" ").append(LimitNumberText(*limit));
  if (!unit.empty()) text.append(" ").append(unit);
}

void AppendTexts(std::string& text, std::string_view name, const std::vector<std::string>& texts) {
  if (texts.empty()) return;
  if (!text.empty()) text += "; ";
  text.append(name).append(": ");
  for (std::size_t k = 0; k < texts.size(); ++k) {
    if (k > 0) text += ", ";
    text += texts[k];
  }
}

// Two doubles and the result of comparing them: all bits set for true, none for false.
// Sixteen bytes, the vector width every 64-bit processor the program runs on has.
using Doubles = double __attribute__((vector_size(16)));
using Truths = std::int64_t __attribute__((vector_size(16)));

Doubles Load(const double* from) {
  Doubles two;
  std::memcpy(&two, from, sizeof two);
  return two;
}

// True when low[i] <= values[i] <= high[i] for every field; a NaN lies in no interval.
// Vectors of `Lanes` doubles, two a step, the comparisons counted in sums of their own
// so that no step waits for the one before.
template <typename Lanes, typename LaneTruths>
inline __attribute__((always_inline)) bool AllInsideBy(const double* values, const double* low,
                                                       const double* high) {
  // kVectored is the largest multiple of kStep not above FieldCount; the loop after the vectors
  // handles the rest. With 137 fields and two-lane vectors, kStep is 4 and kVectored is 136, which
  // leaves one field for the scalar loop.
  constexpr std::size_t kLanes = sizeof(Lanes) / sizeof(double);
  constexpr std::size_t kStep = 2 * kLanes;
  constexpr std::size_t kVectored = FieldCount / kStep * kStep;
  LaneTruths sums[4] = {};
  for (std::size_t i = 0; i < kVectored; i += kStep) {
    // Loads of vectors without a function returning one, which would change the calling
    // convention between the two instruction sets.
    Lanes value_0, value_1, low_0, low_1, high_0, high_1;
    std::memcpy(&value_0, values + i, sizeof value_0);
    std::memcpy(&value_1, values + i + kLanes, sizeof value_1);
    std::memcpy(&low_0, low + i, sizeof low_0);
    std::memcpy(&low_1, low + i + kLanes, sizeof low_1);
    std::memcpy(&high_0, high + i, sizeof high_0);
    std::memcpy(&high_1, high + i + kLanes, sizeof high_1);
    // A comparison gives -1 in each true lane and 0 in each false one. A NaN value or bound is
    // false.
    sums[0] += value_0 >= low_0;
    sums[1] += value_1 >= low_1;
    sums[2] += value_0 <= high_0;
    sums[3] += value_1 <= high_1;
  }
  // Each true comparison added -1.
  const LaneTruths sum = sums[0] + sums[1] + sums[2] + sums[3];
  std::int64_t total = 0;
  for (std::size_t lane = 0; lane < kLanes; ++lane)
    total += sum[lane];
  // Each vectored field adds two true comparisons of -1 each, so all are inside only at a total of
  // -2 × kVectored, for example -272 for 136 fields.
  bool inside = total == -2 * static_cast<std::int64_t>(kVectored);
  for (std::size_t i = kVectored; i < FieldCount; ++i)
    inside = inside && values[i] >= low[i] && values[i] <= high[i];
  return inside;
}

#if defined(__x86_64__)
using Doubles4 = double __attribute__((vector_size(32)));
using Truths4 = std::int64_t __attribute__((vector_size(32)));

// Twice the lanes on processors with AVX2; the result is the same.
__attribute__((target("avx2"))) bool AllInsideAvx2(const double* values, const double* low,
                                                   const double* high) {
  return AllInsideBy<Doubles4, Truths4>(values, low, high);
}
#endif

bool AllInside(const double* values, const double* low, const double* high) {
#if defined(__x86_64__)
  // A function-local static queries the processor once, on the first call, and every later call
  // reuses the answer.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return AllInsideAvx2(values, low, high);
#endif
  return AllInsideBy<Doubles, Truths>(values, low, high);
}

// The same for the values of the fields listed in `fields`, an even count, with their
// intervals side by side.
bool AllInside(const double* values, const std::vector<std::size_t>& fields,
               const std::vector<double>& low, const std::vector<double>& high) {
  // Watch pads gather_ to an even count with field 0 and an unbounded interval, so each step can
  // pair two fields. Any non-NaN value passes that padding entry.
  Truths sums[2] = {};
  for (std::size_t k = 0; k < fields.size(); k += 2) {
    const Doubles value = {values[fields[k]], values[fields[k + 1]]};
    sums[0] += value >= Load(low.data() + k);
    sums[1] += value <= Load(high.data() + k);
  }
  const Truths sum = sums[0] + sums[1];
  // Each gathered entry adds -1 for its low test and -1 for its high test, so the sum equals -2 ×
  // the entry count only when every value is inside its interval.
  return sum[0] + sum[1] == -2 * static_cast<std::int64_t>(fields.size());
}

// Above this many watched fields, looking at every field costs less than picking them.
constexpr std::size_t kPickedFieldsAtMost = 64;

}  // namespace

Severity SeverityOf(LimitState state) {
  switch (state) {
    case LimitState::Green:
      return Severity::Green;
    case LimitState::YellowLow:
    case LimitState::YellowHigh:
    case LimitState::Yellow:
      return Severity::Yellow;
    case LimitState::RedLow:
    case LimitState::RedHigh:
    case LimitState::Red:
      return Severity::Red;
  }
  // Reached only for a value outside the named states, which falls back to green.
  return Severity::Green;
}

std::string_view LimitStateName(LimitState state) {
  return kStateNames[static_cast<std::size_t>(state)];
}

std::optional<LimitState> LimitStateOfNumber(std::int64_t number) {
  // Accepts 0 to kLimitStateCount - 1, the same numbers that index kStateNames.
  if (number < 0 || number >= kLimitStateCount) return std::nullopt;
  return static_cast<LimitState>(number);
}

bool FieldLimits::HasLimits() const {
  return red_low || yellow_low || yellow_high || red_high || !yellow_texts.empty() ||
         !red_texts.empty();
}

LimitState NumberRange(const FieldLimits& limits, double value) {
  // Red is tested before yellow, and the tests include the bound itself. With red_low 0 and
  // yellow_low 5, -1 gives RedLow, 3 gives YellowLow and exactly 5 still gives YellowLow.
  if (limits.red_low && value <= *limits.red_low) return LimitState::RedLow;
  if (limits.red_high && value >= *limits.red_high) return LimitState::RedHigh;
  if (limits.yellow_low && value <= *limits.yellow_low) return LimitState::YellowLow;
  if (limits.yellow_high && value >= *limits.yellow_high) return LimitState::YellowHigh;
  return LimitState::Green;
}

Limits::Limits() : Limits(LimitsTable{}) {}

Limits::Limits(LimitsTable table) : table_(std::move(table)) {
  for (FieldIndex field = 0; field < FieldCount; ++field) {
    const auto i = static_cast<std::size_t>(field);
    const FieldLimits& limits = Of(field);
    // Absent bounds become NaN, so IntervalOf can test them with isnan, not optionals.
    bounds_[i] = {limits.red_low.value_or(kNone), limits.yellow_low.value_or(kNone),
                  limits.yellow_high.value_or(kNone), limits.red_high.value_or(kNone)};
    persistence_[i] = limits.persistence;
    text_table_[i] = -1;
    const Bounds& b = bounds_[i];
    double previous = -std::numeric_limits<double>::infinity();
    // A plain interval describes the states only when the field has no text lists and its given
    // bounds are finite and strictly increasing. For example, red_low 10 with yellow_low 5 clears
    // by_interval_.
    by_interval_[i] = limits.yellow_texts.empty() && limits.red_texts.empty();
    for (const double bound : {b.red_low, b.yellow_low, b.yellow_high, b.red_high}) {
      if (std::isnan(bound)) continue;
      if (!std::isfinite(bound) || !(bound > previous)) by_interval_[i] = false;
      previous = bound;
    }
    // limited_ is the only list RangesOf walks.
    if (limits.HasLimits()) limited_.push_back(field);
    if (limits.yellow_texts.empty() && limits.red_texts.empty()) continue;
    // text_table_ holds -1 for a field without text lists, otherwise the index of its table in
    // text_tables_.
    text_table_[i] = static_cast<int>(text_tables_.size());
    TextTable& by_value = text_tables_.emplace_back();
    // Each whole value is formatted with ValueText, the same text the cells show, so the table
    // matches what a user reads.
    for (std::size_t value = 0; value < by_value.size(); ++value)
      by_value[value] = TextRange(limits, ValueText(field, static_cast<double>(value)));
  }
}

LimitState Limits::TextRangeOver(FieldIndex field, double value, LimitState range) const {
  const TextTable& by_value =
      text_tables_[static_cast<std::size_t>(text_table_[static_cast<std::size_t>(field)])];
  // Whole values from 0 to 255 use the table. Fractions, negatives and NaN are formatted and
  // compared each time.
  const bool whole = value >= 0 && value < 256 && value == static_cast<int>(value);
  const LimitState text_range = whole ? by_value[static_cast<std::size_t>(value)]
                                      : TextRange(Of(field), ValueText(field, value));
  // The more severe range wins, and on a tie the numeric range is kept.
  return SeverityOf(text_range) > SeverityOf(range) ? text_range : range;
}

std::array<LimitState, FieldCount> Limits::RangesOf(const decoding::TelemetryRecord& record) const {
  std::array<LimitState, FieldCount> ranges{};
  // Fields outside limited_ keep the array's value-initialized entry.
  for (const FieldIndex field : limited_) {
    const auto i = static_cast<std::size_t>(field);
    ranges[i] = RangeOf(field, record.Values[i]);
  }
  return ranges;
}

Limits::Interval Limits::IntervalOf(FieldIndex field, LimitState state, double value) const {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  constexpr Interval kEmpty = {kInfinity, -kInfinity};
  // Without a plain interval, only the same value again is known not to change the state. A NaN
  // value gives an interval that nothing lies in.
  if (!by_interval_[static_cast<std::size_t>(field)]) return {value, value};
  const Bounds& b = bounds_[static_cast<std::size_t>(field)];
  // up and down keep the bounds out of the neighbouring states, because NumberRange counts a value
  // equal to a bound as outside green. With yellow_low 5 and yellow_high 20, green runs from just
  // above 5 to just below 20.
  const auto up = [](double x) { return std::nextafter(x, kInfinity); };
  const auto down = [](double x) { return std::nextafter(x, -kInfinity); };
  const auto given = [](double x) { return !std::isnan(x); };
  switch (state) {
    case LimitState::Green:
      return {given(b.yellow_low) ? up(b.yellow_low)
              : given(b.red_low)  ? up(b.red_low)
                                  : -kInfinity,
              given(b.yellow_high) ? down(b.yellow_high)
              : given(b.red_high)  ? down(b.red_high)
                                   : kInfinity};
    case LimitState::RedLow:
      // kEmpty runs from +inf to -inf, so no value lies in it and every value is sampled.
      return given(b.red_low) ? Interval{-kInfinity, b.red_low} : kEmpty;
    case LimitState::RedHigh:
      return given(b.red_high) ? Interval{b.red_high, kInfinity} : kEmpty;
    case LimitState::YellowLow:
      if (!given(b.yellow_low)) return kEmpty;
      // YellowLow runs from just above red_low up to and including yellow_low, which matches the
      // order of the tests in NumberRange.
      return {given(b.red_low) ? up(b.red_low) : -kInfinity, b.yellow_low};
    case LimitState::YellowHigh:
      if (!given(b.yellow_high)) return kEmpty;
      return {b.yellow_high, given(b.red_high) ? down(b.red_high) : kInfinity};
    case LimitState::Yellow:
    // The text-only states have no numeric interval, so a field in them is sampled on every
    // record.
    case LimitState::Red:
      break;
  }
  return kEmpty;
}

LimitsMonitor::LimitsMonitor() : LimitsMonitor(Limits()) {}

LimitsMonitor::LimitsMonitor(Limits limits) {
  SetLimits(std::move(limits));
}

void LimitsMonitor::SetLimits(Limits limits) {
  limits_ = std::move(limits);
  // Confirmed states survive new limits, but any pending change is dropped and must be counted
  // again.
  for (FieldState& f : fields_) {
    f.candidate = f.state;
    f.count = 0;
  }
  Watch();
}

void LimitsMonitor::RestoreState(FieldIndex field, LimitState state) {
  // The field gets the restored state with no pending change. The watch list is then rebuilt,
  // because a field that is not green is watched even without limits.
  fields_[static_cast<std::size_t>(field)] = {state, state, 0};
  Watch();
}

void LimitsMonitor::Watch() {
  watched_.clear();
  gather_.clear();
  // Unwatched fields get slot -1 and an unbounded interval, so the full-array test passes them.
  slot_.fill(-1);
  low_.fill(-std::numeric_limits<double>::infinity());
  high_.fill(std::numeric_limits<double>::infinity());
  for (FieldIndex field = 0; field < FieldCount; ++field) {
    // A field without limits but in a state other than green stays watched until a sample returns
    // it to green.
    if (!limits_.HasLimits(field) && StateOf(field) == LimitState::Green) continue;
    watched_.push_back(field);
    slot_[static_cast<std::size_t>(field)] = static_cast<int>(gather_.size());
    gather_.push_back(static_cast<std::size_t>(field));
  }
  gather_low_.assign(gather_.size(), -std::numeric_limits<double>::infinity());
  gather_high_.assign(gather_.size(), std::numeric_limits<double>::infinity());
  // The gathered AllInside reads two entries a step, so an odd count gets one padding entry.
  if (gather_.size() % 2 != 0) {
    gather_.push_back(0);
    gather_low_.push_back(-std::numeric_limits<double>::infinity());
    gather_high_.push_back(std::numeric_limits<double>::infinity());
  }
  // Passing kNone means a field without a plain interval gets an empty-looking NaN interval, so
  // its first record is always sampled.
  for (const FieldIndex field : watched_)
    SetInterval(field, kNone);
}

void LimitsMonitor::SetInterval(FieldIndex field, double value) {
  const auto i = static_cast<std::size_t>(field);
  Limits::Interval interval = {std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()};
  // While a candidate is being counted, the interval is empty, so every record reaches Sample and
  // the count either grows or restarts.
  if (fields_[i].count == 0) interval = limits_.IntervalOf(field, fields_[i].state, value);
  low_[i] = interval.low;
  high_[i] = interval.high;
  const auto slot = static_cast<std::size_t>(slot_[i]);
  gather_low_[slot] = interval.low;
  gather_high_[slot] = interval.high;
}

void LimitsMonitor::Check(const decoding::TelemetryRecord& record, std::string_view time,
                          std::vector<LimitEvent>& events) {
  const double* values = record.Values.data();
  // Above 64 watched fields the whole per-field arrays are compared. Otherwise only the gathered
  // fields are.
  const bool inside = watched_.size() > kPickedFieldsAtMost
                          ? AllInside(values, low_.data(), high_.data())
                          : AllInside(values, gather_, gather_low_, gather_high_);
  if (inside) return;
  for (const FieldIndex field : watched_) {
    const auto i = static_cast<std::size_t>(field);
    // Same test as the vector path, one field at a time. A NaN value fails it and is sampled.
    if (!(values[i] >= low_[i] && values[i] <= high_[i])) Sample(field, values[i], time, events);
  }
}

void LimitsMonitor::Sample(FieldIndex field, double value, std::string_view time,
                           std::vector<LimitEvent>& events) {
  const LimitState range = limits_.RangeOf(field, value);
  FieldState& f = fields_[static_cast<std::size_t>(field)];
  // Returning to the confirmed state cancels any pending candidate.
  if (range == f.state) {
    f.candidate = range;
    f.count = 0;
  } else {
    // The same candidate again counts up. A different one starts over at 1.
    if (range == f.candidate) {
      ++f.count;
    } else {
      f.candidate = range;
      f.count = 1;
    }
    // Because every record is sampled while a count runs, the count is of consecutive records.
    // With persistence 3, the third record in a row that is yellow emits the event and becomes the
    // state.
    if (f.count >= limits_.Persistence(field)) {
      events.push_back({std::string(time), field, f.state, range, value});
      f.state = range;
      f.count = 0;
    }
  }
  // This runs after the state update, so the new interval surrounds the new state, or is empty
  // while a count is still running.
  SetInterval(field, value);
}

std::vector<LimitEvent> LimitsMonitor::Check(const decoding::TelemetryRecord& record,
                                             std::string_view time) {
  std::vector<LimitEvent> events;
  Check(record, time, events);
  return events;
}

std::vector<LimitBand> LimitBands(const FieldLimits& limits) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  std::vector<LimitBand> bands;
  bands.reserve(4);
  // Each yellow band ends at the matching red limit when one exists, otherwise at infinity.
  if (limits.red_low) bands.push_back({-kInfinity, *limits.red_low, Severity::Red});
  if (limits.yellow_low)
    bands.push_back({limits.red_low.value_or(-kInfinity), *limits.yellow_low, Severity::Yellow});
  if (limits.yellow_high)
    bands.push_back({*limits.yellow_high, limits.red_high.value_or(kInfinity), Severity::Yellow});
  if (limits.red_high) bands.push_back({*limits.red_high, kInfinity, Severity::Red});
  return bands;
}

std::string ValueWithUnit(FieldIndex field, double value) {
  std::string text = ValueText(field, value);
  const std::string_view unit = decoding::UnitLabel(field);
  // Fields shown as text get no unit appended.
  if (!unit.empty() && !ShowsText(field)) text.append(" ").append(unit);
  return text;
}

std::string LimitEventText(const LimitEvent& event) {
  std::string text(decoding::FieldCaption(event.field));
  text.append(" ").append(LimitStateName(event.new_state));
  text.append(" (").append(ValueWithUnit(event.field, event.value)).append(")");
  return text;
}

std::string LimitNumberText(double value) {
  char buffer[32];
  // std::to_chars without a format gives the shortest text that reads back as the same double, and
  // that text fits in 32 characters.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string LimitsTooltip(const Limits& limits, FieldIndex field, double value) {
  const FieldLimits& of = limits.Of(field);
  // A field without any limits gets no tooltip at all.
  if (!of.HasLimits()) return {};
  std::string tooltip(LimitStateName(limits.RangeOf(field, value)));
  const std::string_view unit = decoding::UnitLabel(field);
  std::string numbers;
  AppendLimit(numbers, "red low", of.red_low, unit);
  AppendLimit(numbers, "yellow low", of.yellow_low, unit);
  AppendLimit(numbers, "yellow high", of.yellow_high, unit);
  AppendLimit(numbers, "red high", of.red_high, unit);
  if (!numbers.empty()) tooltip.append("\n").append(numbers);
  std::string texts;
  AppendTexts(texts, "red texts", of.red_texts);
  AppendTexts(texts, "yellow texts", of.yellow_texts);
  if (!texts.empty()) tooltip.append("\n").append(texts);
  // Persistence is shown only when it differs from 1.
  if (of.persistence != 1) tooltip.append("\npersistence ").append(std::to_string(of.persistence));
  return tooltip;
}

}  // namespace orvante::presentation
