/*
 * Keeps one entry per field, fed limit events in the order they happened: each entry's now row
 * mirrors the field's latest event, and its left row counts departures from green. Now and Left
 * read the entries in field order. The text forms give each row the field's caption, value text
 * and state name. UpdateValues refreshes values only, never states.
 */
#include "presentation/limits_list.h"

#include "decoding/field_catalogue.h"

namespace orvante::presentation {

void LimitsList::Add(const LimitEvent& event) {
  Entry& entry = entries_[static_cast<std::size_t>(event.field)];
  entry.now = {event.field, event.new_state, event.value, event.time};
  // A return to green only clears the now row; the left row stays as it was.
  if (event.new_state == LimitState::Green) return;
  LeftLimitsRow& left = entry.left;
  // Only a departure from green is counted, not a change between non-green states. The exception
  // is the first event after ClearLeft, which starts the row even when the field was already out
  // of limits.
  if (event.old_state == LimitState::Green || left.times == 0) {
    if (left.times == 0) {
      left.field = event.field;
      left.first = event.time;
      left.worst = event.new_state;
    }
    ++left.times;
    left.last = event.time;
  }
  // Worst changes only for a strictly higher severity. For example, yellow high, then red low,
  // then yellow leaves red low as the worst state.
  if (SeverityOf(event.new_state) > SeverityOf(left.worst)) left.worst = event.new_state;
}

void LimitsList::Add(const std::vector<LimitEvent>& events) {
  for (const LimitEvent& event : events)
    Add(event);
}

void LimitsList::UpdateValues(const decoding::TelemetryRecord& record) {
  for (Entry& entry : entries_) {
    if (entry.now.state != LimitState::Green)
      entry.now.value = record.Values[static_cast<std::size_t>(entry.now.field)];
  }
}

void LimitsList::ClearLeft() {
  for (Entry& entry : entries_)
    entry.left = {};
}

std::vector<OutOfLimitsRow> LimitsList::Now() const {
  std::vector<OutOfLimitsRow> rows;
  for (const Entry& entry : entries_) {
    if (entry.now.state != LimitState::Green) rows.push_back(entry.now);
  }
  return rows;
}

std::vector<LeftLimitsRow> LimitsList::Left() const {
  std::vector<LeftLimitsRow> rows;
  for (const Entry& entry : entries_) {
    if (entry.left.times > 0) rows.push_back(entry.left);
  }
  return rows;
}

std::vector<OutOfLimitsTexts> LimitsList::NowTexts() const {
  std::vector<OutOfLimitsTexts> texts;
  for (const OutOfLimitsRow& row : Now()) {
    texts.push_back({std::string(decoding::FieldCaption(row.field)),
                     ValueWithUnit(row.field, row.value), std::string(LimitStateName(row.state)),
                     row.since});
  }
  return texts;
}

std::vector<LeftLimitsTexts> LimitsList::LeftTexts() const {
  std::vector<LeftLimitsTexts> texts;
  for (const LeftLimitsRow& row : Left()) {
    texts.push_back({std::string(decoding::FieldCaption(row.field)), std::to_string(row.times),
                     row.first, row.last, std::string(LimitStateName(row.worst))});
  }
  return texts;
}

}  // namespace orvante::presentation
