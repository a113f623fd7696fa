#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "decoding/telemetry_record.h"
#include "presentation/limits.h"
#include "presentation/plot_series.h"
#include "station/station_counters.h"
#include "station/station_report.h"

namespace orvante::web {

// One KISS server of the station: its connection and what came from it.
struct ServerStatus {
  station::ConnectionFacts connection;
  station::StationCounters counters;
};

// A field whose newest value is outside its limits.
struct FieldOutOfRange {
  decoding::FieldIndex field = 0;
  presentation::LimitState state = presentation::LimitState::Green;
};

// The station report as the web page and /api/station show it. Times in seconds since
// 1970 (UTC).
struct StationStatus {
  long long now = 0;
  std::vector<ServerStatus> servers;
  station::StationCounters counters;  // every server together; its rate is frames per minute
  station::CaptureFacts capture;
  station::ArchiveFacts archive;
  station::SharingFacts sharing;
  // Absent while the station checks no limits.
  std::optional<std::vector<FieldOutOfRange>> out_of_range;
  // The report as the station window shows it, for a page that lists it as text.
  station::StationReport sections;
};

// The newest decoded record.
struct LatestRecord {
  decoding::TelemetryRecord record;  // RxTimestamp in the kept form "yyyy-MM-dd HH:mm:ss.fff"
  // Each field's limit state; absent while the station checks no limits.
  std::optional<std::array<presentation::LimitState, decoding::FieldCount>> states;
};

// The samples of one field, oldest first; times in seconds since 1970 (UTC).
struct FieldSamples {
  std::vector<double> times;
  std::vector<double> values;
  std::string problem;  // why none could be read (no archive, a read failure); empty if fine
};

// What the web server reads of a station. Status, Latest and OnChange are called on the
// thread the station runs on; Samples may be called on any thread and may take a while
// (it reads the archive), so it must not touch the station's state unguarded.
class PageSource {
 public:
  virtual ~PageSource() = default;

  virtual StationStatus Status() = 0;
  // None before the first decoded record.
  virtual std::optional<LatestRecord> Latest() = 0;
  // The field's samples received within span (both ends included), from the archive.
  virtual FieldSamples Samples(decoding::FieldIndex field, const presentation::TimeSpan& span) = 0;
  // changed is called, on the station's thread, after each new frame and whenever the
  // report changes otherwise (a connection state, a delivery); an empty function stops it.
  virtual void OnChange(std::function<void()> changed) = 0;
};

}  // namespace orvante::web
