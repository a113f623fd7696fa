#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <array>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "fetch/qt/fetch_dialog.h"
#include "intake/utc_clock.h"
#include "presentation/dump_lines.h"
#include "presentation/view.h"
#include "settings/configuration.h"
#include "settings/folders.h"
#include "settings/startup_limits.h"
#include "settings/station_lock.h"
#include "station/ports.h"
#include "station/station.h"
#include "station/station_report.h"
#include "web/station_page_source.h"
#include "window/about_window.h"
#include "window/plot_window.h"
#include "window/qt_platform.h"
#include "window/station_window.h"
#include "window/window_layout.h"

class QMenu;

namespace orvante::sharing {
class SharingWiring;
}  // namespace orvante::sharing

namespace orvante::web {
class WebService;
}

namespace orvante::window {

class BrowserKeys;
class LiveWiring;
class SerialWiring;
class FetchWiring;

// Platform services of the window; each left null is the platform's own.
struct Platform {
  presentation::KeyState* keys = nullptr;
  station::FileDialog* file_dialog = nullptr;
  presentation::MessageBox* message_box = nullptr;
  presentation::EventPump* event_pump = nullptr;
  station::ArchiveRangeDialog* archive_dialog = nullptr;
  TokenPrompt* token_prompt = nullptr;
};

// The program's one window: shows what the station decides and turns each of the user's
// clicks into one of the station's commands.
class MainWindow : public QMainWindow, public presentation::View {
  Q_OBJECT

 public:
  // program_folder: the folder of the executable, without a trailing separator. Portable
  // use: conf.ini and the capture files beside the program.
  explicit MainWindow(const QString& program_folder, Platform platform = {},
                      QWidget* parent = nullptr);
  // startup: the settings, capture folder and first status line that start-up found.
  explicit MainWindow(const settings::StartupConfiguration& startup, Platform platform = {},
                      QWidget* parent = nullptr);
  ~MainWindow() override;

  station::Station& station() { return station_; }
  // Every control, the cells of tabs not opened yet made now.
  const Form1Controls& controls();
  // Where the live client connects, from "conf.ini".
  const settings::ServerSettings& server_settings() const { return configuration_.server; }
  // The client socket, the "TCP client" box, the state timer and the snapshot button.
  LiveWiring& live() { return *live_; }
  // The "Serial TNC" entry's line.
  SerialWiring& serial() { return *serial_; }
  // The open about window, or null.
  AboutWindow* about_window() const { return about_; }
  const presentation::DumpLines& dump_lines() const { return dump_lines_; }

  void SetFieldLabels(decoding::FieldIndex field, std::string_view caption,
                      std::string_view unit) override;
  void SetCellText(decoding::FieldIndex field, const std::string& text) override;
  void SetCellBackground(decoding::FieldIndex field, presentation::Rgb colour) override;
  void SetOptionSelected(decoding::FieldIndex field, bool selected) override;
  void SetCellLimit(decoding::FieldIndex field, presentation::Severity severity,
                    const std::string& tooltip) override;
  void SetTimestampLines(const std::string& obc_line, const std::string& rx_line) override;
  void SetCounter(const std::string& text) override;
  void SetBrowserRange(int position, int maximum) override;
  void SetChartTitle(const std::string& title) override;
  void ShowChart(presentation::ChartModel chart) override;
  void SetStatus(const std::string& text) override;
  void SetAddressLine(const std::string& text) override;
  void AppendDump(std::string_view text) override;
  void AppendDumpLines(std::vector<std::string> lines) override;
  void ClearDump() override;
  // Hands the dump lines not yet shown to the box when the dump tab is open.
  void ShowDumpIfSeen();
  void SetConnectionState(const std::string& text, presentation::Rgb lamp) override;
  void SetBusy(bool busy) override;

  // The user moved the browser's scroll bar.
  void HScroll1_Change(int position);
  // The user clicked the selection button of a field.
  void Option1_Click(decoding::FieldIndex field);
  void OnOpenKissFile();
  void OnOpenServerLog();
  void OnOpenArchive();
  // "Fetch from SatNOGS DB...": asks for the API token once when conf.ini holds none (and
  // stores it there), then for the range, then fetches it with the progress dialog.
  void OnFetchFromDb();
  // The open fetch dialog, or null.
  fetch::FetchDialog* fetch_dialog() const { return fetch_dialog_; }
  void OnWriteCsvFile();
  void OnWriteTlmFile();
  void OnShowAbout();
  void OnShowStation();
  void OnExportHistory();
  void OnFollowNewest(bool on);
  // View > Plots: the plot window, opened or brought to the front.
  void OnShowPlots();
  // "Plot" in a value cell's context menu: the field added to the plot window.
  void PlotField(decoding::FieldIndex field);
  // The open plot window, or null.
  PlotWindow* plot_window() const { return plots_; }
  // The station window's lines as they are now.
  station::StationReport StationReportNow();
  // The connection as the station window and the web page show it.
  station::ConnectionFacts ConnectionFactsNow();
  // The web page's server (WEB=YES), or null.
  web::WebService* web_service() const { return web_service_.get(); }
  // The open station window, or null.
  StationWindow* station_window() const { return station_window_; }
  // The limits in force and the file they came from.
  const settings::LimitsInForce& limits() const { return limits_; }
  // "Limits..." on a value cell: the field's limits in a dialog; saved, they are written
  // into the limits file (every other line kept) and take effect at once.
  void EditLimits(decoding::FieldIndex field);
  void SaveFieldLimits(decoding::FieldIndex field, const presentation::FieldLimits& limits);
  // Adds "Limits..." for field to a value cell's context menu.
  void AddLimitsEntry(QMenu& menu, decoding::FieldIndex field);
  // "Clear" of the station window's Limits section; the time is kept for the next start.
  void ClearLimitsList();
  // "Follow newest frame", the window's place, the open tab, the selected field and the
  // bar or line choice are remembered in this file of the data folder.
  static constexpr const char* kWindowStateFile = "window_state.ini";

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  struct StationFiles;
  static std::future<StationFiles> OpenStationMeanwhile(
      const settings::StartupConfiguration& startup);
  // Applies what start-up found in conf.ini.
  void Form_Load(const settings::StartupConfiguration& startup);
  void ConnectControls();
  // Makes the cells of a tab (or those never seen) when they are first needed, and shows on
  // them what the station already wrote.
  void BuildTabCells(int tab);
  // The station entries: menus, the remembered follow setting, the lamp's tooltip.
  void ConnectStationControls();
  void UpdateLampTooltip();
  // "Follow newest frame" as the window state file keeps it (on when never set).
  bool FollowNewestSaved() const;
  // Runs with the limits read at start (none without a folder of conf.ini) and gives the
  // problems for the first status line.
  std::string TakeLimits(std::optional<settings::LimitsInForce> limits);
  // The limit events the archive kept since the list was last cleared.
  void RestoreLimitEvents();
  station::LimitsFacts LimitsFactsNow() const;
  // Each value cell's context menu: the cell's own entries, then "Plot" and "Limits...".
  void ConnectCellMenus();
  void ConnectCellMenu(decoding::FieldIndex field);
  // Marks a made cell as its field's limits state and tooltip say.
  void ShowCellLimit(decoding::FieldIndex field, bool changed);
  // Shortcuts beyond the menus' and the browser's keys and wheel.
  void ConnectDesktopHabits();
  QString WindowStatePath() const;
  // Takes back the tab, field and chart kind of the last run; the place waits for show.
  void RestoreWindowState();
  void SaveWindowState();
  // WEB=YES: serves the web page of this window's station.
  void StartWebPage();
  // Moves the window to where it was last time when that is still on a screen.
  bool PlaceAsLastTime();
  // View > Plots, the cells' "Plot" entries, and the plot window back when it was open.
  void ConnectPlots();
  void AddPlotEntry(QMenu& menu, decoding::FieldIndex field);
  // Closes the plot window, remembering whether it was open.
  void ClosePlots();

  std::unique_ptr<presentation::KeyState> own_keys_;
  std::unique_ptr<station::FileDialog> own_file_dialog_;
  std::unique_ptr<presentation::MessageBox> own_message_box_;
  std::unique_ptr<presentation::EventPump> own_event_pump_;
  std::unique_ptr<station::ArchiveRangeDialog> own_archive_dialog_;
  std::unique_ptr<TokenPrompt> own_token_prompt_;
  presentation::KeyState& keys_;
  station::FileDialog& file_dialog_;
  presentation::MessageBox& message_box_;
  presentation::EventPump& event_pump_;
  station::ArchiveRangeDialog& archive_dialog_;
  TokenPrompt& token_prompt_;

  // One program at a time is the station of its folders; a second one is told why not.
  // Held until the station has written its last frame.
  std::unique_ptr<settings::StationLock> station_lock_;
  struct StationFiles {
    std::unique_ptr<settings::StationLock> lock;
    std::unique_ptr<station::ArchiveRoad> archive;
    std::optional<settings::LimitsInForce> limits;
  };
  // The lock taken (its file is written through to the disk), the archive opened and the
  // history to restore read from it, and the limits file read, on a thread of their own while
  // the controls are made.
  std::future<StationFiles> station_opening_;
  Form1Controls form_;
  intake::SystemClock clock_;
  station::Station station_;
  // Sends the station's shared frames; goes before the station does.
  std::unique_ptr<sharing::SharingWiring> sharing_wiring_;
  settings::Configuration configuration_;
  // Where the window keeps what it remembers across starts (the data folder).
  std::string state_folder_;
  // The conf.ini read at start-up, where the API token is stored.
  std::string configuration_file_;
  // What the cells show now, so that unchanged ones are not repainted.
  std::array<presentation::Rgb, decoding::FieldCount> cell_backgrounds_;
  std::array<std::string, decoding::FieldCount> cell_texts_;
  std::array<presentation::Severity, decoding::FieldCount> cell_limits_{};
  std::array<std::string, decoding::FieldCount> cell_limit_tips_;
  settings::LimitsInForce limits_;
  // When the operator last cleared the list of fields that left their limits; empty: never.
  std::string limits_cleared_at_;
  // Captions, units and selection of every field, for cells made later.
  std::array<QString, decoding::FieldCount> captions_;
  std::array<QString, decoding::FieldCount> units_;
  std::array<bool, decoding::FieldCount> selected_{};
  BrowserKeys* browser_keys_ = nullptr;
  // The dump tab's lines, at most DUMP_LINES of them.
  presentation::DumpLines dump_lines_{settings::Configuration::kDefaultDumpLines};
  bool importing_ = false;
  bool busy_ = false;
  bool centred_ = false;
  std::optional<QPoint> saved_position_;
  QPointer<AboutWindow> about_;
  QPointer<StationWindow> station_window_;
  QPointer<PlotWindow> plots_;
  std::unique_ptr<web::StationPageSource> page_source_;
  std::unique_ptr<web::WebService> web_service_;  // ends before page_source_
  QPointer<fetch::FetchDialog> fetch_dialog_;
  // Where the running fetch keeps its frames; goes with its dialog.
  std::unique_ptr<station::FetchSink> fetch_sink_;
  QTimer* lamp_timer_ = nullptr;
  LiveWiring* live_ = nullptr;      // a child object of the window
  SerialWiring* serial_ = nullptr;  // a child object of the window
};

}  // namespace orvante::window
