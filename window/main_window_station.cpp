// The main window's station entries: the station window, the history export, following the
// newest frame and the connection lamp's tooltip.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QSettings>
#include <QTimer>
#include <chrono>

#include "intake/utc_clock.h"
#include "sharing/qt/sharing_wiring.h"
#include "window/display_text.h"
#include "window/keyboard.h"
#include "window/live_wiring.h"
#include "window/main_window.h"
#include "window/serial_wiring.h"

namespace orvante::window {
namespace {

QString FollowKey() {
  return QStringLiteral("follow_newest_frame");
}

// Frame sharing as the station window shows it now.
long long UtcSecondsNow() {
  // Whole seconds since the system clock's epoch; duration_cast truncates the fraction.
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A connection as the station window shows it; utc_of turns its monotonic times into UTC.
template <typename UtcOf>
station::ConnectionFacts FactsOf(const live::LiveConnection& link, UtcOf utc_of) {
  // A state_since of 0 means no time is known and leaves state_since unset; next_attempt is
  // converted only when the connection has one planned.
  station::ConnectionFacts facts;
  facts.server = link.server().value_or("");
  facts.port = link.port();
  facts.state = LookOf(link.state()).text;
  if (link.state_since() != 0) facts.state_since = utc_of(link.state_since());
  facts.reconnect = link.reconnect_enabled();
  facts.attempts = link.attempts();
  if (link.next_attempt()) facts.next_attempt = utc_of(*link.next_attempt());
  facts.last_failure = link.last_failure();
  return facts;
}

}  // namespace

// The follow check box takes the station's setting before its toggled signal is connected, so that
// initial setChecked does not call OnFollowNewest and rewrite the state file. The timer, owned by
// the window, refreshes the lamp's "last frame" tooltip every 1000 ms; the direct call fills it at
// once instead of after the first second.
void MainWindow::ConnectStationControls() {
  connect(form_.show_station, &QAction::triggered, this, &MainWindow::OnShowStation);
  connect(form_.export_history, &QAction::triggered, this, &MainWindow::OnExportHistory);
  form_.follow_newest->setChecked(station_.follow_newest());
  connect(form_.follow_newest, &QAction::toggled, this, &MainWindow::OnFollowNewest);
  lamp_timer_ = new QTimer(this);
  lamp_timer_->setInterval(1000);
  connect(lamp_timer_, &QTimer::timeout, this, &MainWindow::UpdateLampTooltip);
  lamp_timer_->start();
  UpdateLampTooltip();
}

// Builds the same path as WindowStatePath; a missing key counts as on.
bool MainWindow::FollowNewestSaved() const {
  const QSettings state(QFile::decodeName(state_folder_.c_str()) + QDir::separator() +
                            QString::fromLatin1(kWindowStateFile),
                        QSettings::IniFormat);
  return state.value(FollowKey(), true).toBool();
}

void MainWindow::UpdateLampTooltip() {
  form_.connection_lamp->setToolTip(Latin1(LastFrameAgo(station_.counters(), UtcSecondsNow())));
}

// The station switches first, then the choice is written to the window state file for the next
// start.
void MainWindow::OnFollowNewest(bool on) {
  station_.SetFollowNewest(on);
  QSettings state(QFile::decodeName(state_folder_.c_str()) + QDir::separator() +
                      QString::fromLatin1(kWindowStateFile),
                  QSettings::IniFormat);
  state.setValue(FollowKey(), on);
}

// The window is built only while none exists and gets a callback, so it pulls a fresh report
// whenever it asks. Each button is given as caption, object name and action.
void MainWindow::OnShowStation() {
  if (!station_window_) {
    station_window_ = new StationWindow(
        [this] { return StationReportNow(); },
        {{"Connect now", "ConnectNowButton",
          [this] { live_->connection().ConnectNow(live::SteadyNow()); }},
         {"Retry refused frames", "RetryRefusedButton",
          [this] { station_.sharing().RetryRefused(sharing::SharingWiring::Now()); }},
         {"Clear limits list", "ClearLimitsButton", [this] { ClearLimitsList(); }}});
    CloseOnEscape(station_window_);
  }
  station_window_->show();
  station_window_->raise();
  station_window_->activateWindow();
}

void MainWindow::OnExportHistory() {
  const QString path =
      QFileDialog::getSaveFileName(this, QStringLiteral("Export History as CSV"),
                                   QFile::decodeName(station_.HistoryExportName().c_str()),
                                   QStringLiteral("CSV files (*.csv);;All files (*)"));
  // An empty path means the save dialog was cancelled; nothing is exported.
  if (path.isEmpty()) return;
  station_.ExportHistoryCsv(QFile::encodeName(path).toStdString());
}

station::ConnectionFacts MainWindow::ConnectionFactsNow() {
  const long long now = UtcSecondsNow();
  const long long steady = live::SteadyNow();
  // The connection keeps monotonic times; shown as UTC relative to now.
  const auto utc_of = [&](live::SteadyMs t) { return now + (t - steady) / 1000; };
  return FactsOf(live_->connection(), utc_of);
}

station::StationReport MainWindow::StationReportNow() {
  // now and steady are sampled once, so the live and serial connections' times and every section
  // share one reference instant.
  const long long now = UtcSecondsNow();
  const long long steady = live::SteadyNow();
  const auto utc_of = [&](live::SteadyMs t) { return now + (t - steady) / 1000; };
  const station::ConnectionFacts facts = FactsOf(live_->connection(), utc_of);

  station::CaptureFacts capture;
  capture.path = station_.capture_path();
  if (!capture.path.empty()) {
    const QFileInfo info(QFile::decodeName(capture.path.c_str()));
    // The capture size is filled only when the file exists; otherwise it keeps its default while
    // the path is still reported.
    if (info.exists()) capture.size = static_cast<std::uintmax_t>(info.size());
  }
  capture.error = station_.capture_error();
  station::StationReport report =
      station::BuildStationReport(facts, station_.counters(), capture, station_.history().Count(),
                                  decoding::FrameHistory::HistoryCapacity, now);
  // Sections follow the base report in a fixed order: serial, sharing, lock, archive, limits,
  // settings.
  report.push_back(station::SerialSection(FactsOf(serial_->connection(), utc_of), serial_->baud(),
                                          station_.serial_counters(), now));
  report.push_back(station::SharingSection(
      station::SharingFactsOf(station_.sharing(), sharing::SharingWiring::Now()), now));
  report.push_back(station::LockSection(station_.station_refusal()));
  report.push_back(station::ArchiveSection(station_.archive_facts()));
  report.push_back(station::LimitsSection(LimitsFactsNow(), station_.limits_list()));
  report.push_back(station::SettingsSection(configuration_.problems));
  return report;
}

}  // namespace orvante::window
