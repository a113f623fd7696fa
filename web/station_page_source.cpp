/*
 * Gives the web page its view of a station. Status and Latest read the station on the calling
 * thread and also refresh a mutex-guarded copy of the station's archive path. Samples may run on
 * any thread: it copies that path under the mutex and hands it to ArchiveSamples, which opens the
 * archive just for that read and decodes one field from each stored frame. FieldsOutOfRange lists
 * the fields whose newest value lies outside its limits, for the report.
 */
#include "web/station_page_source.h"

#include <chrono>
#include <filesystem>

#include "archive/archive.h"
#include "decoding/beacon_decoder.h"

namespace orvante::web {

StationPageSource::StationPageSource(station::Station& station, ConnectionNow connection, Now now)
    : station_(station), connection_(std::move(connection)), now_(std::move(now)) {
  KeepArchivePath();
}

void StationPageSource::KeepArchivePath() {
  // The path is fetched before locking, so the station is never called while the mutex is held.
  std::string path = station_.archive_path();
  const std::lock_guard lock(archive_mutex_);
  if (path != archive_path_) archive_path_ = std::move(path);
}

StationStatus StationPageSource::Status() {
  const sharing::SharingTime now_time = now_();
  StationStatus status;
  // Whole seconds since the epoch, used as "now" by every section built below.
  status.now =
      std::chrono::duration_cast<std::chrono::seconds>(now_time.time_since_epoch()).count();
  ServerStatus server;
  server.connection = connection_();
  server.counters = station_.counters();
  status.counters = server.counters;
  // Exactly one server is reported, and its counters are copied to the top level as well.
  status.servers.push_back(server);
  status.capture.path = station_.capture_path();
  // The capture size is set only when a capture path exists and its size can be read; otherwise it
  // stays at its default.
  if (!status.capture.path.empty()) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(status.capture.path, error);
    if (!error) status.capture.size = size;
  }
  status.capture.error = station_.capture_error();
  status.archive = station_.archive_facts();
  KeepArchivePath();
  status.sharing = station::SharingFactsOf(station_.sharing(), now_time);
  status.sections = station::BuildStationReport(
      server.connection, server.counters, status.capture, station_.history().Count(),
      decoding::FrameHistory::HistoryCapacity, status.now);
  status.sections.push_back(station::SharingSection(status.sharing, status.now));
  status.sections.push_back(station::ArchiveSection(status.archive));
  // The owner's sections come after the sharing and archive sections.
  if (more_) more_(status.sections);
  if (limits_ != nullptr) {
    // With limits set, an empty list means nothing is out of range even before any record exists;
    // with no limits the field stays empty, so the page can tell the two apart.
    status.out_of_range.emplace();
    const decoding::FrameHistory& history = station_.history();
    if (history.Count() > 0) {
      status.out_of_range = FieldsOutOfRange(*limits_, history.RecordAt(history.Count()));
    }
  }
  return status;
}

std::optional<LatestRecord> StationPageSource::Latest() {
  KeepArchivePath();
  const decoding::FrameHistory& history = station_.history();
  // RecordAt counts from 1, so RecordAt(Count()) is the newest record; an empty history gives
  // none.
  if (history.Count() == 0) return std::nullopt;
  LatestRecord latest;
  latest.record = history.RecordAt(history.Count());
  if (limits_ != nullptr) latest.states = limits_->RangesOf(latest.record);
  return latest;
}

FieldSamples StationPageSource::Samples(decoding::FieldIndex field,
                                        const presentation::TimeSpan& span) {
  std::string path;
  {
    const std::lock_guard lock(archive_mutex_);
    // Only the copy is made under the lock, so a slow archive read never blocks KeepArchivePath on
    // the station's thread.
    path = archive_path_;
  }
  return ArchiveSamples(path, field, span);
}

std::vector<FieldOutOfRange> FieldsOutOfRange(const presentation::Limits& limits,
                                              const decoding::TelemetryRecord& record) {
  std::vector<FieldOutOfRange> out;
  for (const decoding::FieldIndex field : limits.LimitedFields()) {
    const presentation::LimitState state =
        limits.RangeOf(field, record.Values[static_cast<std::size_t>(field)]);
    // Only fields in a non-Green state are listed, in the order LimitedFields gives them.
    if (state != presentation::LimitState::Green) out.push_back({field, state});
  }
  return out;
}

FieldSamples ArchiveSamples(const std::string& path, decoding::FieldIndex field,
                            const presentation::TimeSpan& span) {
  FieldSamples samples;
  // Without a path there is nothing to open, and the problem says so.
  if (path.empty()) {
    samples.problem = "the station keeps no archive";
    return samples;
  }
  try {
    archive::Archive archive(path);
    // The range's end is excluded: a millisecond after span.to keeps a sample at span.to.
    const archive::TimeRange range{presentation::StampText(span.from),
                                   presentation::StampText(span.to + 0.001)};
    decoding::FrameBuffer frame;
    presentation::StampReader stamps;
    archive.ForEachDecodable(range,
                             [&](std::string_view rx_time, std::span<const std::uint8_t> octets) {
                               const auto seconds = stamps.Seconds(rx_time);
                               // A row whose reception time cannot be read is skipped entirely, so
                               // times and values stay paired one for one.
                               if (!seconds) return;
                               frame.StoreRun(octets, 1);
                               samples.times.push_back(*seconds);
                               samples.values.push_back(decoding::DecodeValue(frame, field));
                             });
  } catch (const archive::ArchiveError& error) {
    // On an archive error any partial samples are dropped, so the answer holds only the problem.
    samples.times.clear();
    samples.values.clear();
    samples.problem = error.what();
  }
  return samples;
}

}  // namespace orvante::web
