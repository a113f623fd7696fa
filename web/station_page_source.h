#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "sharing/sender.h"
#include "station/station.h"
#include "web/page_source.h"

namespace orvante::web {

// The web page's view of a Station with one KISS server: its report, the newest record of
// its history, and series read from its archive file on a connection of their own (so
// that the station's thread never waits for them). The archive file is the station's when
// the source is made or Status() was last called.
class StationPageSource : public PageSource {
 public:
  using ConnectionNow = std::function<station::ConnectionFacts()>;
  using Now = std::function<sharing::SharingTime()>;
  // Sections the owner adds to the report (its settings problems, ...).
  using MoreSections = std::function<void(station::StationReport&)>;

  StationPageSource(station::Station& station, ConnectionNow connection, Now now);

  void SetMoreSections(MoreSections more) { more_ = std::move(more); }
  // The owner calls this after each read from the server and each change of the
  // connection: the page is told.
  void Changed() {
    if (changed_) changed_();
  }

  StationStatus Status() override;
  std::optional<LatestRecord> Latest() override;
  FieldSamples Samples(decoding::FieldIndex field, const presentation::TimeSpan& span) override;
  void OnChange(std::function<void()> changed) override { changed_ = std::move(changed); }

 private:
  station::Station& station_;
  ConnectionNow connection_;
  Now now_;
  MoreSections more_;
  std::function<void()> changed_;
  std::mutex archive_mutex_;
  std::string archive_path_;  // read by Samples on any thread
};

// The samples of field within span (both ends included) from the archive file at path,
// opened for this read alone; the problem says why none could be read.
FieldSamples ArchiveSamples(const std::string& path, decoding::FieldIndex field,
                            const presentation::TimeSpan& span);

}  // namespace orvante::web
