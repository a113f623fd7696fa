/*
 * Stores limit state changes in limit_events and turns them into a text report. LimitEventWriter
 * inserts a list of events, inside the caller's transaction or one of its own. ReadLimitEvents
 * lists the events in a range, LimitStatesAt gives each field's state just before a time, and
 * LimitsReport joins both with the span of receptions and events, inside one read transaction, to
 * sum how long each field stayed in each state.
 */
#include "archive/limit_events.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "decoding/field_catalogue.h"

namespace orvante::archive {
namespace {

using presentation::LimitEvent;
using presentation::LimitState;

// Milliseconds from 1970-01-01 00:00:00.000 of a time in the kept stamp form; nullopt
// for any other text.
std::optional<std::int64_t> Milliseconds(std::string_view stamp) {
  // Only text that NormaliseStamp leaves unchanged is read; the digits sit at fixed places: year
  // 0-3, month 5-6, day 8-9, hour 11-12, minute 14-15, second 17-18, milliseconds 20-22.
  if (stamp.size() != kStampLength || NormaliseStamp(stamp) != stamp) return std::nullopt;
  const auto number = [stamp](std::size_t first, std::size_t count) {
    std::int64_t value = 0;
    for (std::size_t k = first; k < first + count; ++k)
      value = value * 10 + (stamp[k] - '0');
    return value;
  };
  // Days from the civil date (proleptic Gregorian), after H. Hinnant's days_from_civil.
  std::int64_t year = number(0, 4);
  const std::int64_t month = number(5, 2), day = number(8, 2);
  // The year is counted from March so that a leap day falls last. For 1970-01-01: year 1969, era
  // 4, year_of_era 369, day_of_year 306, day_of_era 135080, and days = 584388 + 135080 - 719468 =
  // 0.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = year / 400;
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  const std::int64_t days = era * 146097 + day_of_era - 719468;
  return ((days * 24 + number(11, 2)) * 60 + number(14, 2)) * 60000 + number(17, 2) * 1000 +
         number(20, 3);
}

std::string DurationText(std::int64_t ms) {
  char text[40];
  // Hours are not wrapped into days: 3723004 ms gives "1:02:03.004".
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld",
                static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
  return text;
}

// The earliest and latest known time of receptions and events in the range.
std::pair<std::string, std::string> TimeSpan(Archive& archive, const TimeRange& range) {
  // Four one-row minima and maxima, each able to use an index on its time column; rows of empty
  // time are left out, so with none in the range min(t) is NULL and an empty pair is returned.
  Statement span(
      archive.connection(),
      "SELECT min(t), max(t) FROM ("
      "SELECT min(rx_time) AS t FROM receptions WHERE rx_time > '' AND rx_time >= ?1 "
      "AND rx_time < ?2 UNION ALL SELECT max(rx_time) FROM receptions WHERE rx_time > '' "
      "AND rx_time >= ?1 AND rx_time < ?2 UNION ALL SELECT min(time) FROM limit_events "
      "WHERE time > '' AND time >= ?1 AND time < ?2 UNION ALL SELECT max(time) FROM "
      "limit_events WHERE time > '' AND time >= ?1 AND time < ?2)");
  span.Bind(1, range.from).Bind(2, range.to);
  if (!span.Step() || span.IsNull(0)) return {};
  return {std::string(span.Text(0)), std::string(span.Text(1))};
}

}  // namespace

LimitEventWriter::LimitEventWriter(Archive& archive)
    : archive_(archive),
      insert_(archive.connection(),
              "INSERT INTO limit_events (time, field, old_state, new_state, value) "
              "VALUES (?1, ?2, ?3, ?4, ?5)") {}

void LimitEventWriter::Write(std::span<const LimitEvent> events) {
  if (events.empty()) return;
  Connection& connection = archive_.connection();
  // Joins a transaction the caller already has open; otherwise BEGIN IMMEDIATE takes the write
  // lock before the first insert.
  const bool own_transaction = !connection.InTransaction();
  if (own_transaction) connection.Execute("BEGIN IMMEDIATE");
  try {
    for (const LimitEvent& event : events) {
      NormaliseStampInto(event.time, stamp_);
      insert_.Reset()
          .Bind(1, std::string_view(stamp_))
          .Bind(2, std::int64_t{event.field})
          .Bind(3, static_cast<std::int64_t>(event.old_state))
          .Bind(4, static_cast<std::int64_t>(event.new_state))
          .Bind(5, event.value)
          .Step();
    }
    // Resetting releases the statement, so the COMMIT that follows is not held up by a statement
    // still running.
    insert_.Reset();
    if (own_transaction) connection.Execute("COMMIT");
  } catch (...) {
    insert_.Reset();
    // Rolls back only a transaction it began, through the raw call so that a failing rollback
    // cannot throw over the first exception.
    if (own_transaction && connection.InTransaction())
      sqlite3_exec(connection.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

std::vector<LimitEvent> ReadLimitEvents(Archive& archive, const TimeRange& range) {
  Statement read(archive.connection(),
                 "SELECT time, field, old_state, new_state, value FROM limit_events "
                 "WHERE time >= ?1 AND time < ?2 ORDER BY time, id");
  read.Bind(1, range.from).Bind(2, range.to);
  std::vector<LimitEvent> events;
  while (read.Step()) {
    const std::int64_t field = read.Integer(1);
    const auto old_state = presentation::LimitStateOfNumber(read.Integer(2));
    const auto new_state = presentation::LimitStateOfNumber(read.Integer(3));
    // Rows with a field outside the catalogue or a state number with no LimitState are skipped; a
    // NULL value reads as NaN.
    if (field < 0 || field >= decoding::FieldCount || !old_state || !new_state) continue;
    events.push_back({std::string(read.Text(0)), static_cast<decoding::FieldIndex>(field),
                      *old_state, *new_state,
                      read.IsNull(4) ? std::numeric_limits<double>::quiet_NaN() : read.Real(4)});
  }
  return events;
}

std::array<LimitState, decoding::FieldCount> LimitStatesAt(Archive& archive,
                                                           std::string_view time) {
  // row_number over each field, newest first, keeps only the last change strictly before the time;
  // equal times go to the higher id.
  Statement last(archive.connection(),
                 "SELECT field, new_state FROM (SELECT field, new_state, row_number() OVER "
                 "(PARTITION BY field ORDER BY time DESC, id DESC) AS n FROM limit_events "
                 "WHERE time < ?1) WHERE n = 1");
  last.Bind(1, time);
  // Fields without any earlier event keep the value-initialised state.
  std::array<LimitState, decoding::FieldCount> states{};
  while (last.Step()) {
    const std::int64_t field = last.Integer(0);
    const auto state = presentation::LimitStateOfNumber(last.Integer(1));
    if (field >= 0 && field < decoding::FieldCount && state)
      states[static_cast<std::size_t>(field)] = *state;
  }
  return states;
}

std::string LimitsReport(Archive& archive, const TimeRange& range) {
  // One read transaction, so that the events and the span belong together.
  Connection& connection = archive.connection();
  // A deferred read transaction, rolled back on a throw, committed after reading.
  connection.Execute("BEGIN");
  std::pair<std::string, std::string> span;
  std::vector<LimitEvent> events;
  std::array<LimitState, decoding::FieldCount> states{};
  try {
    span = TimeSpan(archive, range);
    events = ReadLimitEvents(archive, range);
    if (!span.first.empty()) states = LimitStatesAt(archive, span.first);
  } catch (...) {
    sqlite3_exec(connection.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  connection.Execute("COMMIT");
  if (span.first.empty()) return "no receptions and no limit state changes in the range\n";

  std::string report = "limit state changes from " + span.first + " to " + span.second + "\n";
  constexpr std::size_t kStates = presentation::kLimitStateCount;
  std::array<std::array<std::int64_t, kStates>, decoding::FieldCount> spent{};
  std::array<bool, decoding::FieldCount> listed{};
  std::array<std::int64_t, decoding::FieldCount> since{};
  const std::int64_t begin = *Milliseconds(span.first);
  for (decoding::FieldIndex field = 0; field < decoding::FieldCount; ++field) {
    const auto i = static_cast<std::size_t>(field);
    since[i] = begin;
    // A field is listed when it starts outside Green or has an event in the range.
    listed[i] = states[i] != LimitState::Green;
  }
  for (const LimitEvent& event : events) {
    report += event.time.empty() ? std::string("(unknown time)") : event.time;
    report.append(" ").append(decoding::FieldCaption(event.field)).append(": ");
    report.append(presentation::LimitStateName(event.old_state)).append(" -> ");
    report.append(presentation::LimitStateName(event.new_state)).append(" (");
    report.append(presentation::ValueWithUnit(event.field, event.value)).append(")\n");
    const auto i = static_cast<std::size_t>(event.field);
    listed[i] = true;
    // An event of unreadable or empty time is printed but leaves the time sums and the field's
    // state as they were.
    const std::optional<std::int64_t> at = Milliseconds(event.time);
    if (!at) continue;
    // Time accrues to the state held before the event: a field Green from 10:00, Yellow at 10:05,
    // with the span ending 10:20, gets Green 0:05:00.000 and Yellow 0:15:00.000.
    spent[i][static_cast<std::size_t>(states[i])] += *at - since[i];
    since[i] = *at;
    states[i] = event.new_state;
  }
  report += "time in each state\n";
  const std::int64_t end = *Milliseconds(span.second);
  for (decoding::FieldIndex field = 0; field < decoding::FieldCount; ++field) {
    const auto i = static_cast<std::size_t>(field);
    if (!listed[i]) continue;
    // The last state of a listed field runs on to the end of the span.
    spent[i][static_cast<std::size_t>(states[i])] += end - since[i];
    report.append(decoding::FieldCaption(field)).append(":");
    bool first = true;
    for (std::size_t s = 0; s < kStates; ++s) {
      // The state a field ends in is named even when it lasted no time.
      if (spent[i][s] == 0 && s != static_cast<std::size_t>(states[i])) continue;
      report.append(first ? " " : ", ");
      report.append(presentation::LimitStateName(static_cast<LimitState>(s)));
      report.append(" ").append(DurationText(spent[i][s]));
      first = false;
    }
    report += "\n";
  }
  return report;
}

}  // namespace orvante::archive
