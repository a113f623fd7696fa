#include "presentation/limits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "decoding/field_catalogue.h"
#include "presentation/value_texts.h"

namespace orvante::presentation {
namespace {

using decoding::FieldCount;
using decoding::FieldIndex;

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

constexpr std::string_view kStateNames[kLimitStateCount] = {
    "green", "yellow low", "yellow high", "red low", "red high", "yellow", "red"};

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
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
  return Severity::Green;
}

std::string_view LimitStateName(LimitState state) {
  return kStateNames[static_cast<std::size_t>(state)];
}

std::optional<LimitState> LimitStateOfNumber(std::int64_t number) {
  if (number < 0 || number >= kLimitStateCount) return std::nullopt;
  return static_cast<LimitState>(number);
}

bool FieldLimits::HasLimits() const {
  return red_low || yellow_low || yellow_high || red_high || !yellow_texts.empty() ||
         !red_texts.empty();
}

LimitState NumberRange(const FieldLimits& limits, double value) {
  if (limits.red_low && value <= *limits.red_low) return LimitState::RedLow;
  if (limits.red_high && value >= *limits.red_high) return LimitState::RedHigh;
  if (limits.yellow_low && value <= *limits.yellow_low) return LimitState::YellowLow;
  if (limits.yellow_high && value >= *limits.yellow_high) return LimitState::YellowHigh;
  return LimitState::Green;
}

Limits::Limits() : Limits(LimitsTable{}) {}

Limits::Limits(LimitsTable table) : table_(std::move(table)) {
  for (FieldIndex field = 0; field < FieldCount; ++field) {
    const FieldLimits& limits = Of(field);
    bounds_[static_cast<std::size_t>(field)] = {
        limits.red_low.value_or(kNone), limits.yellow_low.value_or(kNone),
        limits.yellow_high.value_or(kNone), limits.red_high.value_or(kNone)};
    if (limits.HasLimits()) limited_.push_back(field);
  }
}

LimitState Limits::RangeOf(FieldIndex field, double value) const {
  // The same rule as NumberRange, on the bounds: a missing limit is NaN and never reached.
  const Bounds& b = bounds_[static_cast<std::size_t>(field)];
  LimitState range = LimitState::Green;
  if (value <= b.red_low) {
    range = LimitState::RedLow;
  } else if (value >= b.red_high) {
    range = LimitState::RedHigh;
  } else if (value <= b.yellow_low) {
    range = LimitState::YellowLow;
  } else if (value >= b.yellow_high) {
    range = LimitState::YellowHigh;
  }
  const FieldLimits& limits = Of(field);
  if (limits.yellow_texts.empty() && limits.red_texts.empty()) return range;
  const LimitState text_range = TextRange(limits, ValueText(field, value));
  return SeverityOf(text_range) > SeverityOf(range) ? text_range : range;
}

std::array<LimitState, FieldCount> Limits::RangesOf(const decoding::TelemetryRecord& record) const {
  std::array<LimitState, FieldCount> ranges{};
  for (const FieldIndex field : limited_) {
    const auto i = static_cast<std::size_t>(field);
    ranges[i] = RangeOf(field, record.Values[i]);
  }
  return ranges;
}

LimitsMonitor::LimitsMonitor(Limits limits) : limits_(std::move(limits)) {
  UpdateWatched();
}

void LimitsMonitor::SetLimits(Limits limits) {
  limits_ = std::move(limits);
  for (FieldState& field : fields_) {
    field.candidate = field.state;
    field.count = 0;
  }
  UpdateWatched();
}

void LimitsMonitor::RestoreState(FieldIndex field, LimitState state) {
  fields_[static_cast<std::size_t>(field)] = {state, state, 0};
  UpdateWatched();
}

void LimitsMonitor::UpdateWatched() {
  watched_.clear();
  for (FieldIndex field = 0; field < FieldCount; ++field) {
    if (limits_.HasLimits(field) || StateOf(field) != LimitState::Green) watched_.push_back(field);
  }
}

void LimitsMonitor::Check(const decoding::TelemetryRecord& record, std::string_view time,
                          std::vector<LimitEvent>& events) {
  for (const FieldIndex field : watched_) {
    const auto i = static_cast<std::size_t>(field);
    const double value = record.Values[i];
    const LimitState range = limits_.RangeOf(field, value);
    FieldState& f = fields_[i];
    if (range == f.state) {
      f.candidate = range;
      f.count = 0;
      continue;
    }
    if (range == f.candidate) {
      ++f.count;
    } else {
      f.candidate = range;
      f.count = 1;
    }
    if (f.count >= limits_.Of(field).persistence) {
      events.push_back({std::string(time), field, f.state, range, value});
      f.state = range;
      f.count = 0;
    }
  }
}

std::vector<LimitEvent> LimitsMonitor::Check(const decoding::TelemetryRecord& record,
                                             std::string_view time) {
  std::vector<LimitEvent> events;
  Check(record, time, events);
  return events;
}

std::string ValueWithUnit(FieldIndex field, double value) {
  std::string text = ValueText(field, value);
  const std::string_view unit = decoding::UnitLabel(field);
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
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string LimitsTooltip(const Limits& limits, FieldIndex field, double value) {
  const FieldLimits& of = limits.Of(field);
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
  if (of.persistence != 1) tooltip.append("\npersistence ").append(std::to_string(of.persistence));
  return tooltip;
}

}  // namespace orvante::presentation
