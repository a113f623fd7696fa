/*
 * Runs the station without a window. Start opens the archive and sharing, creates and starts one
 * ServerLink per configured KISS server, and then reports readiness to the system notifier.
 * ShowFrame decodes beacon frames for the limit checks and the latest record. Link changes update
 * the status line, while timers drive sharing retries, the watchdog, the hourly summary and status
 * updates limited to about one a second. Stop takes the links down before settling the archive and
 * then logs read-to-commit latencies. Status, Latest and Samples answer queries from this same
 * state.
 */
#include "service/station_service.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "archive/archive_error.h"
#include "archive/plot_reader.h"
#include "decoding/beacon_decoder.h"
#include "web/station_page_source.h"

namespace orvante::service {
namespace {

// The heartbeat's period while sharing is on; a shorter watchdog interval replaces it.
constexpr int kHeartbeatMs = 1000;
constexpr int kStatusEveryMs = 1000;
constexpr int kSummaryEveryMs = 3600 * 1000;

long long UtcSecondsNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

StationService::StationService(const settings::Configuration& configuration, ServicePaths paths,
                               Log& log, SystemNotifier& notifier, std::string version)
    : paths_(std::move(paths)),
      log_(log),
      notifier_(notifier),
      version_(std::move(version)),
      configuration_(configuration) {
  rate_.started_second = UtcSecondsNow();
  heartbeat_.setTimerType(Qt::CoarseTimer);
  connect(&heartbeat_, &QTimer::timeout, this, [this] { Heartbeat(); });
  // Being single-shot, status_due_ turns many changes within a second into a single status update.
  status_due_.setSingleShot(true);
  status_due_.setTimerType(Qt::CoarseTimer);
  connect(&status_due_, &QTimer::timeout, this, [this] { SendStatus(); });
  hourly_.setTimerType(Qt::VeryCoarseTimer);
  hourly_.setInterval(kSummaryEveryMs);
  connect(&hourly_, &QTimer::timeout, this, [this] { LogSummary(); });
}

StationService::~StationService() {
  // The links write into the archive and sharing: they go first.
  links_.clear();
  sharing_wiring_.reset();
}

void StationService::Start() {
  // An empty archive path means ARCHIVE=NO. No ArchiveRoad is made, and archive_ stays null for
  // everything that follows.
  if (paths_.archive.empty()) {
    log_.Notice("no archive (ARCHIVE=NO): frames go to the capture files only");
  } else {
    archive_ = std::make_unique<station::ArchiveRoad>(paths_.archive);
    // Commits are reported on the archive's thread; ReadToCommit takes its own mutex for them.
    archive_->SetOnLiveCommit(
        [this](std::span<const station::CommittedRead> reads, ReadToCommit::Clock::time_point at) {
          read_to_commit_.Committed(reads, at);
        });
    // The archive's thread tells its news on this thread.
    archive_->SetOnNews([this] {
      // Queued, so that OnArchiveNews runs on the service's thread, which also uses the log and
      // sharing.
      QMetaObject::invokeMethod(
          this, [this] { OnArchiveNews(); }, Qt::QueuedConnection);
    });
    if (archive_->available()) {
      log_.Info("archive " + archive_->path());
    } else {
      log_.Error(archive_->problem());
    }
  }
  log_.Info("capture files in " + paths_.capture_folder);
  LoadLimits();

  sharing_.Configure(configuration_.sharing, version_);
  sharing::ArchiveOutbox* outbox = nullptr;
  // The outbox is taken only when sharing has settings and the archive opened. An ArchiveError
  // leaves outbox null and marks sharing unavailable, with the reason.
  if (sharing_.check().settings && archive_ && archive_->available()) {
    try {
      outbox = archive_->Outbox([this](const std::string& told) { log_.Error(told); });
    } catch (const archive::ArchiveError& error) {
      sharing_.Unavailable(std::string("outbox not usable: ") + error.what());
    }
  }
  sharing_wiring_ = std::make_unique<sharing::SharingWiring>(sharing_);
  // sharing_ is started with a null outbox whenever none could be taken.
  sharing_.Start(outbox, sharing_wiring_->poster());
  if (const std::string problem = sharing_.ProblemText(); !problem.empty()) log_.Warning(problem);
  if (sharing_.on()) {
    log_.Info("sharing live frames with " + sharing_.check().settings->url);
    sharing_wiring_->Wake();
  }

  const std::vector<LinkTarget> targets = LinkTargets(configuration_);
  if (targets.empty()) log_.Warning("no KISS server in conf.ini (TCP_SERVER and TCP_PORT)");
  for (const LinkTarget& target : targets) {
    // The link's place in links_, where it is by the time its first frame comes.
    const std::size_t place = links_.size();
    // The lambdas capture this; every link is destroyed before the service, either in Stop or in
    // the destructor.
    auto link = std::make_unique<ServerLink>(
        target, clock_, log_,
        [this, place](const station::LiveRoad::Frame& frame) {
          return ShowFrame(*links_[place], frame);
        },
        [this](ServerLink&, bool state_changed) { AfterLinkChanged(state_changed); });
    link->road().SetCaptureFolder(paths_.capture_folder);
    // Without a usable archive, the roads write to the capture files only.
    if (archive_ && archive_->available()) link->road().SetArchive(archive_.get(), link->name());
    link->road().SetSharing(&sharing_);
    links_.push_back(std::move(link));
  }
  // What the capture files hold and the archive lacks (frames of an earlier run that ended
  // before their commit) is archived as the first server's, as the window archives it.
  if (!links_.empty()) links_.front()->road().CatchUpFromCaptures();
  for (const auto& link : links_)
    link->Start();

  // One wake-up serves sharing's retries and the watchdog; none while neither is wanted.
  std::optional<int> beat;
  if (sharing_.on()) beat = kHeartbeatMs;
  if (const auto watchdog = notifier_.watchdog_interval()) {
    const int ms = static_cast<int>(std::max<std::int64_t>(watchdog->count(), 1));
    // The shorter interval wins: sharing on (1000 ms) with a 500 ms watchdog gives 500, and a
    // watchdog count of 0 is raised to 1.
    beat = beat ? std::min(*beat, ms) : ms;
  }
  if (beat) heartbeat_.start(*beat);
  hourly_.start();
  // The baseline is taken as the hourly timer starts, so the first summary covers the first hour.
  hour_start_ = Totals();
  ready_ = true;
  notifier_.Ready(StatusLine());
  log_.Notice("ready: " + StatusLine());
}

void StationService::Stop(std::string_view why) {
  // Timers stop first, so no status update, heartbeat or summary runs while the links are being
  // torn down.
  heartbeat_.stop();
  status_due_.stop();
  hourly_.stop();
  notifier_.Stopping("stopping (" + std::string(why) + ")");
  const ServiceTotals totals = Totals();
  log_.Notice("stopping (" + std::string(why) + "); since start: " + CountsText(totals));
  // The names are copied now because the links that own them are destroyed just below.
  std::vector<std::string> names;
  for (const auto& link : links_)
    names.push_back(link->name());
  // The sockets close before the archive and the outbox do, so no frame comes in between.
  links_.clear();
  // Frames handed to the archive's thread are written before the program ends.
  if (archive_) archive_->Settle();
  // Takes any news left after settling right away, without waiting for a queued call.
  OnArchiveNews();
  // Runs after Settle, so the last pending read is counted with its final commit.
  read_to_commit_.Finish();
  for (const std::string& name : names)
    LogReadToCommit(name);
}

void StationService::LogReadToCommit(const std::string& name) {
  const std::string latency = read_to_commit_.Text(name);
  // Logged at debug level; a server with no timed read logs nothing.
  if (!latency.empty()) log_.Write(LogLevel::Debug, name + ": read to archive commit " + latency);
}

void StationService::OnArchiveNews() {
  if (!archive_) return;
  const station::ArchiveNews news = archive_->TakeNews();
  if (!news.status.empty()) log_.Notice(news.status);
  if (news.queued) sharing_.FrameQueued();
}

ServiceTotals StationService::Totals() {
  ServiceTotals totals;
  for (const auto& link : links_) {
    const station::StationCounters counters = link->road().counters();
    totals.frames += counters.received;
    totals.decoded += counters.decoded;
  }
  // shared is what sharing reports as delivered, not a sum over the links.
  totals.shared = sharing_.Counts(sharing::SharingWiring::Now()).delivered;
  return totals;
}

std::string StationService::StatusLine() {
  std::vector<LinkState> states;
  for (const auto& link : links_) {
    states.push_back(LinkState{link->name(), link->StateText(), link->road().counters().received});
  }
  return StatusText(states, Totals());
}

bool StationService::ShowFrame(ServerLink& link, const station::LiveRoad::Frame& frame) {
  if (const auto second = presentation::StampSeconds(frame.rx_stamp)) {
    rate_.CountFrameAt(static_cast<long long>(*second));
  }
  // Non-beacon frames stop here, after being counted in rate_ if their stamp could be read.
  if (!frame.beacon) return false;
  frame_buffer_.StoreRun(frame.octets, 1);
  // The decoded history is cleared when full, so that this beacon has room.
  if (decoded_.Full()) decoded_.ResetHistory();
  const decoding::DecodeResult result =
      decoding::DecodeBeacon(frame_buffer_, frame.rx_stamp, decoded_);
  // latest_ is read by Status, Latest and the limit check, and only beacons set it.
  latest_ = decoded_.SlotAt(result.count);
  CheckLimits(link, *latest_, frame.rx_stamp);
  return false;
}

void StationService::AfterLinkChanged(bool state_changed) {
  if (archive_) {
    // The archive's problem is checked after every link change and logged only when its text
    // changes; an empty text after a problem logs the recovery.
    const std::string problem = archive_->problem();
    if (problem != archive_problem_) {
      if (problem.empty()) {
        log_.Notice("frames archived again in " + archive_->path());
      } else {
        log_.Error(problem);
      }
      archive_problem_ = problem;
    }
  }
  // The status line follows a server connected or lost at once, and anything else (frames,
  // the steps of a connection attempt) about once a second; nothing before READY=1.
  if (!ready_) return;
  std::size_t connected = 0;
  for (const auto& link : links_)
    connected += link->StateText() == "Connected" ? 1 : 0;
  // With 2 of 3 connected, a link going down sends the status at once. Bytes, or a state step that
  // leaves 2 connected, only start the one-second timer if it is not already running.
  if (state_changed && connected != connected_) {
    connected_ = connected;
    status_due_.stop();
    SendStatus();
  } else if (!status_due_.isActive()) {
    status_due_.start(kStatusEveryMs);
  }
  // Called after every link change once the service is ready.
  if (changed_) changed_();
}

void StationService::SendStatus() {
  notifier_.Status(StatusLine());
}

void StationService::Heartbeat() {
  if (sharing_.on()) {
    // Pump runs on each beat only while sharing is on; the watchdog is fed on every beat.
    sharing_.Pump(sharing::SharingWiring::Now());
    LogSharingChanges();
  }
  notifier_.Watchdog();
}

void StationService::LogSharingChanges() {
  const sharing::SharingCounts counts = sharing_.Counts(sharing::SharingWiring::Now());
  // sharing_paused_ and sharing_error_ hold the last values logged, so each change is logged once.
  if (counts.paused != sharing_paused_) {
    sharing_paused_ = counts.paused;
    if (!sharing_paused_.empty()) {
      log_.Error("sharing paused: the server answered " + sharing_paused_ +
                 "; check SIDS_URL, CALLSIGN and the station's position");
    } else {
      log_.Notice("sharing runs again");
    }
  }
  if (counts.last_error != sharing_error_) {
    sharing_error_ = counts.last_error;
    // An error that clears logs nothing; only a new or different error is logged.
    if (!sharing_error_.empty()) {
      log_.Warning("sharing failed: " + sharing_error_ + " (" + std::to_string(counts.queued) +
                   " waiting)");
    }
  }
}

void StationService::LogSummary() {
  const ServiceTotals now = Totals();
  // The hour's figures are differences from hour_start_, which then moves on to now.
  const ServiceTotals hour{now.frames - hour_start_.frames, now.decoded - hour_start_.decoded,
                           now.shared - hour_start_.shared};
  hour_start_ = now;
  log_.Info(SummaryText(hour, now));
  for (const auto& link : links_)
    LogReadToCommit(link->name());
}

web::StationStatus StationService::Status() {
  const long long now = UtcSecondsNow();
  web::StationStatus status;
  status.now = now;
  // rate_ is copied for its rate fields, and the counts summed over the links are zeroed.
  // history_full gets nothing added, so it stays 0.
  status.counters = rate_;
  status.counters.received = 0;
  status.counters.decoded = 0;
  status.counters.wrong_length = 0;
  status.counters.overlong = 0;
  status.counters.cut_off = 0;
  status.counters.history_full = 0;
  const ServerLink* newest = nullptr;
  for (const auto& link : links_) {
    const station::StationCounters counters = link->road().counters();
    status.servers.push_back(web::ServerStatus{link->Facts(now), counters});
    status.counters.received += counters.received;
    status.counters.decoded += counters.decoded;
    status.counters.wrong_length += counters.wrong_length;
    status.counters.overlong += counters.overlong;
    status.counters.cut_off += counters.cut_off;
    // The link with the newest frame stamp decides which capture file is shown; on a tie, the
    // earlier link is kept.
    if (counters.last_frame_stamp > status.counters.last_frame_stamp) {
      status.counters.last_frame_stamp = counters.last_frame_stamp;
      status.counters.last_frame_second = counters.last_frame_second;
      newest = link.get();
    }
  }
  if (newest != nullptr) {
    status.capture.path = newest->road().capture_path();
    status.capture.error = newest->road().capture_error();
    std::error_code error;
    // If the file cannot be sized, capture.size is left unset.
    const std::uintmax_t size = std::filesystem::file_size(status.capture.path, error);
    if (!error) status.capture.size = size;
  }
  status.archive = station::ArchiveFactsOf(archive_.get());
  // out_of_range is present even before the first beacon, then default-constructed.
  status.out_of_range.emplace();
  if (latest_) status.out_of_range = web::FieldsOutOfRange(limits_monitor_.limits(), *latest_);
  status.sharing = station::SharingFactsOf(sharing_, sharing::SharingWiring::Now());

  // The report as the window's station window has it, with a connection per server.
  const station::ConnectionFacts first =
      status.servers.empty() ? station::ConnectionFacts{} : status.servers.front().connection;
  // The first server's report is the base, and its History section is removed.
  status.sections = station::BuildStationReport(first, status.counters, status.capture, 0, 0, now);
  std::erase_if(status.sections,
                [](const station::ReportSection& s) { return s.title == "History"; });
  for (std::size_t i = 1; i < status.servers.size(); ++i) {
    station::StationReport more = station::BuildStationReport(
        status.servers[i].connection, status.servers[i].counters, status.capture, 0, 0, now);
    if (more.empty()) continue;
    // Each further server adds only its first section, named after it and inserted at index i, so
    // the server sections follow the first one in link order.
    more.front().title += " " + links_[i]->name();
    status.sections.insert(status.sections.begin() + static_cast<std::ptrdiff_t>(i),
                           std::move(more.front()));
  }
  // The base report's first section is named after the first link, like the inserted ones.
  if (!status.sections.empty() && !links_.empty()) {
    status.sections.front().title += " " + links_.front()->name();
  }
  status.sections.push_back(station::SharingSection(status.sharing, now));
  status.sections.push_back(station::ArchiveSection(status.archive));
  status.sections.push_back(station::SettingsSection(configuration_.problems));
  return status;
}

std::optional<web::LatestRecord> StationService::Latest() {
  if (!latest_) return std::nullopt;
  return web::LatestRecord{*latest_, limits_monitor_.limits().RangesOf(*latest_)};
}

web::FieldSamples StationService::Samples(decoding::FieldIndex field,
                                          const presentation::TimeSpan& span) {
  web::FieldSamples samples;
  // Without an archive, plots get a problem text instead of samples.
  if (paths_.archive.empty()) {
    samples.problem = "no archive (ARCHIVE=NO)";
    return samples;
  }
  // reader_ is a separate archive connection, opened on first use and shared by callers under
  // reader_mutex_.
  const std::lock_guard lock(reader_mutex_);
  try {
    if (!reader_) reader_ = std::make_unique<archive::Archive>(paths_.archive);
    const decoding::FieldIndex fields[] = {field};
    presentation::PlotSeries series = archive::ReadPlotSeries(*reader_, fields, span);
    samples.times = std::move(series.times);
    // Only one field was asked for, so only the first series of values is used.
    if (!series.values.empty()) samples.values = std::move(series.values.front());
  } catch (const archive::ArchiveError& error) {
    // After an archive error the reader is dropped, so the next call opens it again.
    reader_.reset();
    samples.problem = error.what();
  }
  return samples;
}

}  // namespace orvante::service
