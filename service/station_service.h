#pragma once

#include <QObject>
#include <QTimer>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "decoding/frame_buffer.h"
#include "decoding/frame_history.h"
#include "intake/utc_clock.h"
#include "presentation/limits.h"
#include "service/read_to_commit.h"
#include "service/server_link.h"
#include "service/service_log.h"
#include "service/service_status.h"
#include "service/system_notifier.h"
#include "settings/configuration.h"
#include "sharing/qt/sharing_wiring.h"
#include "sharing/sharing.h"
#include "station/archive_road.h"
#include "station/station_counters.h"
#include "web/page_source.h"

namespace orvante::service {

// Where the service keeps its files, after the folder rules and conf.ini.
struct ServicePaths {
  std::string capture_folder;
  std::string archive;  // empty: no archive (ARCHIVE=NO)
  // The folder of conf.ini, where limits.ini is (LIMITS_FILE unset) and a relative
  // LIMITS_FILE counts from; empty: no limits.
  std::string configuration_folder;
};

// The station without a window: its KISS servers, each with its own live road, and the
// capture folder, archive and sharing outbox they share. It runs on the thread of the
// event loop, wakes only for what arrives and for what is due (sharing's retries while
// sharing runs, the watchdog, the hourly summary), and is what the web page reads.
class StationService : public QObject, public web::PageSource {
 public:
  StationService(const settings::Configuration& configuration, ServicePaths paths, Log& log,
                 SystemNotifier& notifier, std::string version);
  ~StationService() override;

  // Reads the limits, opens the archive, starts sharing, has the archive catch up from the
  // day's capture files, makes every server's first connection attempt and then tells the
  // service manager it is ready.
  void Start();
  // The end, on SIGTERM or SIGINT: every frame received is in the capture file and the
  // archive already (each is committed as it comes); the summary is logged and the service
  // manager told.
  void Stop(std::string_view why);

  const std::vector<std::unique_ptr<ServerLink>>& links() const { return links_; }
  ServiceTotals Totals();
  std::string StatusLine();

  web::StationStatus Status() override;
  std::optional<web::LatestRecord> Latest() override;
  web::FieldSamples Samples(decoding::FieldIndex field,
                            const presentation::TimeSpan& span) override;
  void OnChange(std::function<void()> changed) override { changed_ = std::move(changed); }

 private:
  bool ShowFrame(ServerLink& link, const station::LiveRoad::Frame& frame);
  // The limits file, and the fields' states as the archive's limit events left them.
  void LoadLimits();
  // The limit state changes of a live record: one log line each, archived with its frame.
  void CheckLimits(ServerLink& link, const decoding::TelemetryRecord& record,
                   const std::string& rx_stamp);
  void AfterLinkChanged(bool state_changed);
  // What the archive's thread has told since it was last asked: failures, and frames queued
  // for sharing.
  void OnArchiveNews();
  // Sharing's turn, the watchdog and the status line, as often as the first two need.
  void Heartbeat();
  void SendStatus();
  void LogSharingChanges();
  void LogSummary();
  void LogReadToCommit(const std::string& name);

  ServicePaths paths_;
  Log& log_;
  SystemNotifier& notifier_;
  std::string version_;
  const settings::Configuration& configuration_;
  intake::SystemClock clock_;

  // Told by the archive's thread, so declared before the archive.
  ReadToCommit read_to_commit_;
  std::unique_ptr<station::ArchiveRoad> archive_;
  std::string archive_problem_;
  sharing::Sharing sharing_;
  std::unique_ptr<sharing::SharingWiring> sharing_wiring_;
  std::string sharing_error_;
  std::string sharing_paused_;
  std::vector<std::unique_ptr<ServerLink>> links_;
  // Frames of every server, for the rate of the whole station.
  station::StationCounters rate_;

  // The newest decoded record.
  decoding::FrameBuffer frame_buffer_;
  decoding::FrameHistory decoded_;
  std::optional<decoding::TelemetryRecord> latest_;

  presentation::LimitsMonitor limits_monitor_;
  std::vector<presentation::LimitEvent> limit_events_;  // of the frame being shown

  bool ready_ = false;
  std::size_t connected_ = 0;  // servers connected as the status line last said
  QTimer heartbeat_;
  QTimer status_due_;
  QTimer hourly_;
  ServiceTotals hour_start_;
  std::function<void()> changed_;

  // The web page's archive readings run on other threads, on a connection of their own.
  std::mutex reader_mutex_;
  std::unique_ptr<archive::Archive> reader_;
};

}  // namespace orvante::service
