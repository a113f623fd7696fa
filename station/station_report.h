#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "presentation/limits_list.h"
#include "sharing/sharing.h"
#include "station/station_counters.h"

namespace orvante::station {

class ArchiveRoad;

// One line of the station window: a label and its value.
struct ReportRow {
  std::string label;
  std::string value;
  friend bool operator==(const ReportRow&, const ReportRow&) = default;
};

// A titled group of lines. Another part of the program adds its own section by appending
// one to the report.
struct ReportSection {
  std::string title;
  std::vector<ReportRow> rows;
};

using StationReport = std::vector<ReportSection>;

// The connection as the station window shows it; times in seconds since 1970 (UTC).
struct ConnectionFacts {
  std::string server;  // empty when conf.ini names none
  std::optional<int> port;
  std::string state;
  std::optional<long long> state_since;
  bool reconnect = false;
  int attempts = 0;
  std::optional<long long> next_attempt;
  std::string last_failure;  // why the connection is down; empty while it is up
};

// The capture file of live frames.
struct CaptureFacts {
  std::string path;  // empty before the first live frame
  std::optional<std::uintmax_t> size;
  std::string error;
};

// Frame sharing; times in seconds since 1970 (UTC).
struct SharingFacts {
  bool requested = false;  // SIDS=YES in conf.ini
  bool on = false;
  std::string url;
  std::vector<std::string> problems;  // what keeps it off: a bad key, no archive
  std::size_t waiting = 0;
  std::size_t delivered_today = 0;
  std::size_t delivered = 0;  // since the start
  std::size_t refused = 0;
  std::size_t unrecorded = 0;  // answers the archive has not yet taken: sending waits
  std::optional<long long> next_retry;
  std::string last_answer;  // "201", "500 <text>", "no answer: <why>"; empty before any
  std::optional<long long> last_delivery;
  std::string last_error;
  std::optional<long long> last_error_time;
  // The answer that paused sharing (an address or sender to fix); empty while it runs.
  std::string paused;
};

// What sharing tells the station window at now.
SharingFacts SharingFactsOf(sharing::Sharing& sharing, sharing::SharingTime now);

// The frame archive as the station window shows it.
struct ArchiveFacts {
  std::string path;  // empty: no archive (ARCHIVE=NO)
  std::optional<std::uintmax_t> size;
  std::optional<std::int64_t> frames;  // none until the archive's thread has read it
  std::optional<std::int64_t> receptions;
  std::size_t waiting = 0;      // live frames not yet written
  std::int64_t dropped = 0;     // live frames let go while too many waited
  std::string last_live_write;  // receive stamp of the last live frame written
  std::string problem;          // why frames are not archived now; empty while they are
  std::string caught_up;        // what the start-up catch-up from the capture files did
};

// The archive's facts now (null: no archive): its file and size, and what its thread last
// read of it, which it is asked to read again.
ArchiveFacts ArchiveFactsOf(ArchiveRoad* archive);

// The section "Station lock": whether this program is the station of its folders or, with
// the refusal, why not.
ReportSection LockSection(const std::string& refusal);

// The section "Archive".
ReportSection ArchiveSection(const ArchiveFacts& archive);

// The section "Frame sharing" at now: whether it is on (or what keeps it off) and, while
// it is on, the outbox and the server's answers.
ReportSection SharingSection(const SharingFacts& sharing, long long now);

// The section "Serial TNC": the device (line.server; empty when SERIAL_PORT is not set) and
// its speed, the line's state as "Connection" shows a server's, and the frames that came
// over it since start-up.
ReportSection SerialSection(const ConnectionFacts& line, int baud, const StationCounters& counters,
                            long long now);

// "Settings": each line of conf.ini that was not used as written ("conf.ini line 4:
// unknown key TCP_PROT" shows as the row "conf.ini line 4" / "unknown key TCP_PROT").
ReportSection SettingsSection(const std::vector<std::string>& problems);

// The limits as the station window shows them.
struct LimitsFacts {
  std::string file;                   // the limits file
  std::vector<std::string> problems;  // "limits.ini line 7: ...", or why it was not read
  int limited_fields = 0;
  // Since when the list of fields that left their limits counts: empty for the start of
  // the archive's limit events, else the time of the operator's last "Clear".
  std::string counted_since;
};

// The section "Limits": the file and its problems, the fields out of limits now (value,
// state, since when) and the fields that left their limits (how often, first and last
// time, the worst state reached).
ReportSection LimitsSection(const LimitsFacts& facts, const presentation::LimitsList& list);

// The sections "Connection", "Frames since start", "Last frame", "Capture file" and
// "History" at now (seconds since 1970, UTC).
StationReport BuildStationReport(const ConnectionFacts& connection, const StationCounters& counters,
                                 const CaptureFacts& capture, int history_count,
                                 int history_capacity, long long now);

// "last frame 12 s ago", or "no frame yet".
std::string LastFrameAgo(const StationCounters& counters, long long now);

// "yyyy-MM-dd HH:mm:ss UTC".
std::string UtcText(long long seconds);

}  // namespace orvante::station
