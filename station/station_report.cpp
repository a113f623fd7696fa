/*
 * Turns station facts into titled report sections of labelled rows: connection, frame counters,
 * last frame and rate, capture file, history, serial TNC, settings, limits, station lock, archive
 * and sharing. ArchiveFactsOf and SharingFactsOf first copy live state into plain fact structs,
 * and the Section functions then format those facts. Every "ago" and "in" figure is measured from
 * the now passed in by the caller, in seconds since 1970. Values that are absent become words such
 * as "none yet", "being read", "unknown" or "-" instead of leaving a row out.
 */
#include "station/station_report.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "decoding/conversions.h"
#include "station/archive_road.h"

namespace orvante::station {
namespace {

std::string Count(std::uint64_t n) {
  return std::to_string(n);
}

std::string SecondsAgo(long long then, long long now) {
  // Clamps to zero, so a time later than now reads "0 s ago" instead of a negative count.
  return std::to_string(now >= then ? now - then : 0) + " s ago";
}

}  // namespace

std::string UtcText(long long seconds) {
  // Converts seconds since 1970 to a civil date and time and marks it as UTC.
  return decoding::FullDateTimeText(decoding::CivilFromSeconds(seconds)) + " UTC";
}

std::string LastFrameAgo(const StationCounters& counters, long long now) {
  if (!counters.last_frame_second) return "no frame yet";
  return "last frame " + SecondsAgo(*counters.last_frame_second, now);
}

namespace {

// "State" and the reconnection lines of a connection at now.
void AddStateRows(ReportSection& section, const ConnectionFacts& connection, long long now) {
  std::string state = connection.state;
  // The time part is added only when state_since is set, and a failure text follows after a colon,
  // giving "<state> since <date> UTC (12 s ago): <failure>".
  if (connection.state_since) {
    state += " since " + UtcText(*connection.state_since) + " (" +
             SecondsAgo(*connection.state_since, now) + ")";
  }
  if (!connection.last_failure.empty()) state += ": " + connection.last_failure;
  section.rows.push_back({"State", state});
  // The reconnection rows depend on the reconnect flag. A next attempt that is already due shows
  // "in 0 s" because of the max with zero.
  if (connection.reconnect) {
    section.rows.push_back({"Reconnect attempts", std::to_string(connection.attempts)});
    section.rows.push_back(
        {"Next attempt", connection.next_attempt
                             ? UtcText(*connection.next_attempt) + " (in " +
                                   std::to_string(std::max(*connection.next_attempt - now, 0LL)) +
                                   " s)"
                             : std::string("none waiting")});
  } else {
    section.rows.push_back({"Reconnect", "off (RECONNECT=YES in conf.ini turns it on)"});
  }
}

// Used by both the connection report and the serial section, so both list the same six counters in
// the same order.
std::vector<ReportRow> FrameRows(const StationCounters& counters) {
  return {
      {"Received", Count(counters.received)},
      {"Decoded into the history", Count(counters.decoded)},
      {"Not 272 octets long", Count(counters.wrong_length)},
      {"Dropped as over-long", Count(counters.overlong)},
      {"Cut off by a lost connection", Count(counters.cut_off)},
      {"Arrived while the history was full", Count(counters.history_full)},
  };
}

// Unlike LastFrameAgo, this shows the frame's own receive stamp before the age.
std::string LastReceived(const StationCounters& counters, long long now) {
  if (!counters.last_frame_second) return "no frame yet";
  return counters.last_frame_stamp + " UTC (" + SecondsAgo(*counters.last_frame_second, now) + ")";
}

}  // namespace

StationReport BuildStationReport(const ConnectionFacts& connection, const StationCounters& counters,
                                 const CaptureFacts& capture, int history_count,
                                 int history_capacity, long long now) {
  StationReport report;

  ReportSection& link = report.emplace_back();
  link.title = "Connection";
  // "not set in conf.ini" appears only when both the server and the port are missing. A missing
  // port alone leaves nothing after the colon.
  link.rows.push_back(
      {"Server", connection.server.empty() && !connection.port
                     ? std::string("not set in conf.ini")
                     : connection.server + ":" +
                           (connection.port ? std::to_string(*connection.port) : std::string())});
  AddStateRows(link, connection, now);

  ReportSection& frames = report.emplace_back();
  frames.title = "Frames since start";
  frames.rows = FrameRows(counters);

  ReportSection& last = report.emplace_back();
  last.title = "Last frame";
  last.rows.push_back({"Received", LastReceived(counters, now)});
  // snprintf writes at most 32 bytes, ending with a terminator, so the buffer cannot overrun.
  char rate[32];
  // One decimal place: a rate of 20 becomes "20.0".
  std::snprintf(rate, sizeof rate, "%.1f", counters.FramesPerMinute(now));
  last.rows.push_back({"Frames per minute (last 10 minutes)", rate});

  ReportSection& file = report.emplace_back();
  file.title = "Capture file";
  file.rows.push_back({"Path", capture.path.empty() ? std::string("none yet") : capture.path});
  file.rows.push_back(
      {"Size", capture.size ? std::to_string(*capture.size) + " bytes" : std::string("-")});
  file.rows.push_back({"Last write error", capture.error.empty() ? "none" : capture.error});

  ReportSection& history = report.emplace_back();
  history.title = "History";
  std::string held = std::to_string(history_count) + " of " + std::to_string(history_capacity);
  // At or above capacity the row reads, for example, "1000 of 1000, full".
  if (history_count >= history_capacity) held += ", full";
  history.rows.push_back({"Records", held});
  return report;
}

ReportSection SerialSection(const ConnectionFacts& line, int baud, const StationCounters& counters,
                            long long now) {
  ReportSection section;
  section.title = "Serial TNC";
  section.rows.push_back({"Device", line.server.empty()
                                        ? std::string("not set in conf.ini")
                                        : line.server + " at " + std::to_string(baud) + " baud"});
  AddStateRows(section, line, now);
  // FrameRows returns a new vector, so its rows are moved into this section instead of copied.
  for (ReportRow& row : FrameRows(counters))
    section.rows.push_back(std::move(row));
  section.rows.push_back({"Last frame", LastReceived(counters, now)});
  return section;
}

ReportSection SettingsSection(const std::vector<std::string>& problems) {
  ReportSection section;
  section.title = "Settings";
  // An empty problem list still gives one row, so the section is never blank.
  if (problems.empty()) section.rows.push_back({"conf.ini", "every line used"});
  for (const std::string& problem : problems) {
    // A problem of the form "KEY: text" is split at the first ": " into label and value; for
    // example, "PORT: not a number" gives the label PORT. Texts without ": " go under the label
    // conf.ini.
    const std::size_t colon = problem.find(": ");
    if (colon == std::string::npos) {
      section.rows.push_back({"conf.ini", problem});
    } else {
      section.rows.push_back({problem.substr(0, colon), problem.substr(colon + 2)});
    }
  }
  return section;
}

ReportSection LimitsSection(const LimitsFacts& facts, const presentation::LimitsList& list) {
  ReportSection section;
  section.title = "Limits";
  section.rows.push_back(
      {"File",
       facts.file + " (" +
           (facts.limited_fields == 0
                ? std::string("no field has limits")
                : std::to_string(facts.limited_fields) +
                      (facts.limited_fields == 1 ? " field has" : " fields have") + " limits") +
           ")"});
  for (const std::string& problem : facts.problems) {
    const std::size_t colon = problem.find(": ");
    if (colon == std::string::npos || problem.find(" line ") > colon) {
      section.rows.push_back({"Problem", problem});
    } else {
      section.rows.push_back({problem.substr(0, colon), problem.substr(colon + 2)});
    }
  }
  const std::vector<presentation::OutOfLimitsTexts> now = list.NowTexts();
  section.rows.push_back(
      {"Out of limits now", now.empty() ? std::string("none") : std::to_string(now.size())});
  // Each field out of limits gets its own row, indented two spaces under the count row.
  for (const presentation::OutOfLimitsTexts& row : now) {
    section.rows.push_back(
        {"  " + row.field, row.value + ", " + row.state +
                               (row.since.empty() ? std::string() : " since " + row.since)});
  }
  const std::vector<presentation::LeftLimitsTexts> left = list.LeftTexts();
  const std::string since =
      facts.counted_since.empty() ? std::string() : " since " + facts.counted_since;
  section.rows.push_back({"Left their limits" + since,
                          left.empty() ? std::string("none") : std::to_string(left.size())});
  for (const presentation::LeftLimitsTexts& row : left) {
    // "time" is singular only when the count text is exactly "1".
    section.rows.push_back({"  " + row.field, row.times + (row.times == "1" ? " time" : " times") +
                                                  ", first " + row.first + ", last " + row.last +
                                                  ", worst " + row.worst});
  }
  return section;
}

ReportSection LockSection(const std::string& refusal) {
  ReportSection section;
  section.title = "Station lock";
  if (refusal.empty()) {
    section.rows.push_back({"State", "held: this program is the station of its folders"});
  } else {
    section.rows.push_back({"State", "refused: " + refusal});
    section.rows.push_back({"Not running here", "live road, archive writes, sharing"});
  }
  return section;
}

ArchiveFacts ArchiveFactsOf(ArchiveRoad* archive) {
  ArchiveFacts facts;
  // A null archive gives default facts, which ArchiveSection shows as no file. An archive that is
  // not available keeps only its problem text.
  if (archive == nullptr) return facts;
  facts.problem = archive->problem();
  if (!archive->available()) return facts;
  facts.path = archive->path();
  std::error_code error;
  // A size error leaves size unset, and the section then shows "unknown".
  const std::uintmax_t size = std::filesystem::file_size(facts.path, error);
  if (!error) facts.size = size;
  const ArchiveState state = archive->State();
  facts.frames = state.frames;
  facts.receptions = state.receptions;
  facts.waiting = state.waiting;
  facts.dropped = state.dropped;
  facts.last_live_write = state.last_live_write;
  // Once the archive is available, the state's problem text replaces the one read earlier.
  facts.problem = state.problem;
  facts.caught_up = state.caught_up;
  return facts;
}

ReportSection ArchiveSection(const ArchiveFacts& archive) {
  ReportSection section;
  section.title = "Archive";
  if (archive.path.empty()) {
    section.rows.push_back({"File", "none (ARCHIVE=NO in conf.ini)"});
    if (!archive.problem.empty()) section.rows.push_back({"Last error", archive.problem});
    return section;
  }
  section.rows.push_back({"File", archive.path});
  section.rows.push_back(
      {"Size", archive.size ? std::to_string(*archive.size) + " bytes" : std::string("unknown")});
  const auto counted = [](const std::optional<std::int64_t>& count) {
    // An unset count shows "being read" instead of a number.
    return count ? Count(static_cast<std::uint64_t>(*count)) : std::string("being read");
  };
  section.rows.push_back({"Frames", counted(archive.frames)});
  section.rows.push_back({"Receptions", counted(archive.receptions)});
  std::string waiting = Count(archive.waiting);
  if (archive.dropped > 0) {
    // The dropped count is shown only when it is positive, appended after the waiting count.
    waiting += " (" + Count(static_cast<std::uint64_t>(archive.dropped)) +
               " more let go: the capture file keeps them for the next start)";
  }
  section.rows.push_back({"Frames waiting to be written", waiting});
  // Live stamps end in " UTC" already.
  std::string last_write = archive.last_live_write.empty() ? "none yet" : archive.last_live_write;
  // The suffix is added only when it is missing, so a stamp never ends in UTC twice.
  if (!archive.last_live_write.empty() && !last_write.ends_with("UTC")) last_write += " UTC";
  section.rows.push_back({"Last live frame written", last_write});
  section.rows.push_back(
      {"Last error", archive.problem.empty() ? std::string("none") : archive.problem});
  if (!archive.caught_up.empty()) section.rows.push_back({"Caught up at start", archive.caught_up});
  return section;
}

ReportSection SharingSection(const SharingFacts& sharing, long long now) {
  ReportSection section;
  section.title = "Frame sharing";
  std::string state;
  // There are three states: on with its URL; off because sharing was not requested; or off
  // although requested, followed by the problems joined with "; ".
  if (sharing.on) {
    state = "on, to " + sharing.url;
  } else if (!sharing.requested) {
    state = "off (SIDS=YES in conf.ini turns it on)";
  } else {
    state = "off: ";
    for (std::size_t i = 0; i < sharing.problems.size(); ++i)
      state.append(i == 0 ? "" : "; ").append(sharing.problems[i]);
  }
  section.rows.push_back({"State", state});
  // When sharing is off, only the State row is shown.
  if (!sharing.on) return section;
  if (!sharing.paused.empty()) {
    section.rows.push_back({"Paused", sharing.paused +
                                          " (fix SIDS_URL or the sender's rights, then Retry "
                                          "refused frames)"});
  }
  section.rows.push_back({"Waiting in the outbox", Count(sharing.waiting)});
  section.rows.push_back({"Delivered", Count(sharing.delivered_today) + " today (UTC), " +
                                           Count(sharing.delivered) + " since start"});
  section.rows.push_back({"Refused by the server", Count(sharing.refused)});
  if (sharing.unrecorded > 0) {
    section.rows.push_back(
        {"Answers not yet recorded",
         Count(sharing.unrecorded) + " (nothing new is sent until the archive takes them)"});
  }
  section.rows.push_back(
      {"Retrying", sharing.next_retry
                       ? "next try " + UtcText(*sharing.next_retry) + " (in " +
                             std::to_string(std::max(*sharing.next_retry - now, 0LL)) + " s)"
                       : std::string("no")});
  section.rows.push_back(
      {"Last answer", sharing.last_answer.empty() ? std::string("none yet") : sharing.last_answer});
  section.rows.push_back({"Last delivery", sharing.last_delivery
                                               ? UtcText(*sharing.last_delivery) + " (" +
                                                     SecondsAgo(*sharing.last_delivery, now) + ")"
                                               : std::string("none yet")});
  std::string error = "none";
  if (!sharing.last_error.empty()) {
    error = sharing.last_error;
    // The error time is appended only when it is known.
    if (sharing.last_error_time) error += " (" + UtcText(*sharing.last_error_time) + ")";
  }
  section.rows.push_back({"Last error", error});
  return section;
}

SharingFacts SharingFactsOf(sharing::Sharing& sharing, sharing::SharingTime now) {
  // Converts a time point to whole seconds since its clock's epoch, flooring so that a time before
  // the epoch goes to the earlier second.
  const auto seconds = [](sharing::SharingTime t) {
    return static_cast<long long>(
        std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count());
  };
  const sharing::SharingCheck& check = sharing.check();
  // Counts is given now, so the same instant is used for the "today" delivery count.
  const sharing::SharingCounts counts = sharing.Counts(now);
  SharingFacts facts;
  facts.requested = check.requested;
  facts.on = sharing.on();
  if (check.settings) facts.url = check.settings->url;
  facts.problems = check.problems;
  facts.waiting = counts.queued;
  facts.delivered_today = counts.delivered_today;
  facts.delivered = counts.delivered;
  // The counts' failed number is what the report shows as refused by the server.
  facts.refused = counts.failed;
  facts.unrecorded = counts.unrecorded;
  if (counts.next_retry) facts.next_retry = seconds(*counts.next_retry);
  if (counts.last_delivery) facts.last_delivery = seconds(*counts.last_delivery);
  facts.last_answer = counts.last_answer;
  facts.last_error = counts.last_error;
  if (counts.last_error_time) facts.last_error_time = seconds(*counts.last_error_time);
  facts.paused = counts.paused;
  return facts;
}

}  // namespace orvante::station
