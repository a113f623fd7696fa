#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sharing/sender.h"
#include "station/station.h"
#include "web/page_source.h"

namespace orvante::web {

// The web page's view of a Station with one KISS server: its report, the newest record of
// its history, and series read from its archive file on a connection of their own (so
// that the station's thread never waits for them). The archive file is the one the station
// had at the last call of Changed(), Status() or Latest().
class StationPageSource : public PageSource {
 public:
  using ConnectionNow = std::function<station::ConnectionFacts()>;
  using Now = std::function<sharing::SharingTime()>;
  // Sections the owner adds to the report (its settings problems, ...).
  using MoreSections = std::function<void(station::StationReport&)>;

  StationPageSource(station::Station& station, ConnectionNow connection, Now now);

  void SetMoreSections(MoreSections more) { more_ = std::move(more); }
  // The limits the newest record is coloured by (null: none, and no colours); they must
  // outlive this source.
  void SetLimits(const presentation::Limits* limits) { limits_ = limits; }
  // The owner calls this after each read from the server and each change of the
  // connection: the page is told.
  void Changed() {
    KeepArchivePath();
    if (changed_) changed_();
  }

  StationStatus Status() override;
  std::optional<LatestRecord> Latest() override;
  FieldSamples Samples(decoding::FieldIndex field, const presentation::TimeSpan& span) override;
  void OnChange(std::function<void()> changed) override { changed_ = std::move(changed); }

 private:
  // Keeps the station's archive file for Samples on other threads.
  void KeepArchivePath();

  station::Station& station_;
  ConnectionNow connection_;
  Now now_;
  MoreSections more_;
  const presentation::Limits* limits_ = nullptr;
  std::function<void()> changed_;
  std::mutex archive_mutex_;
  std::string archive_path_;  // read by Samples on any thread
};

// The fields whose value in record lies outside its limits, in field order, as the page's
// Limits section lists them.
std::vector<FieldOutOfRange> FieldsOutOfRange(const presentation::Limits& limits,
                                              const decoding::TelemetryRecord& record);

// The samples of field within span (both ends included) from the archive file at path,
// opened for this read alone; the problem says why none could be read.
FieldSamples ArchiveSamples(const std::string& path, decoding::FieldIndex field,
                            const presentation::TimeSpan& span);

}  // namespace orvante::web
