#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "intake/utc_clock.h"
#include "presentation/dump_lines.h"
#include "presentation/view.h"
#include "settings/configuration.h"
#include "settings/folders.h"
#include "settings/station_lock.h"
#include "station/ports.h"
#include "station/station.h"
#include "station/station_report.h"
#include "window/about_window.h"
#include "window/station_window.h"
#include "window/window_layout.h"

namespace orvante::sharing {
class SharingWiring;
}  // namespace orvante::sharing

namespace orvante::window {

class LiveWiring;

// Platform services of the window; each left null is the platform's own.
struct Platform {
  presentation::KeyState* keys = nullptr;
  station::FileDialog* file_dialog = nullptr;
  presentation::MessageBox* message_box = nullptr;
  presentation::EventPump* event_pump = nullptr;
  station::ArchiveRangeDialog* archive_dialog = nullptr;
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
  const Form1Controls& controls() const { return form_; }
  // Where the live client connects, from "conf.ini".
  const settings::ServerSettings& server_settings() const { return configuration_.server; }
  // The client socket, the "TCP client" box, the state timer and the snapshot button.
  LiveWiring& live() { return *live_; }
  // The open about window, or null.
  AboutWindow* about_window() const { return about_; }
  const presentation::DumpLines& dump_lines() const { return dump_lines_; }

  void SetFieldLabels(decoding::FieldIndex field, std::string_view caption,
                      std::string_view unit) override;
  void SetCellText(decoding::FieldIndex field, const std::string& text) override;
  void SetCellBackground(decoding::FieldIndex field, presentation::Rgb colour) override;
  void SetOptionSelected(decoding::FieldIndex field, bool selected) override;
  void SetTimestampLines(const std::string& obc_line, const std::string& rx_line) override;
  void SetCounter(const std::string& text) override;
  void SetBrowserRange(int position, int maximum) override;
  void SetChartTitle(const std::string& title) override;
  void ShowChart(const presentation::ChartModel& chart) override;
  void SetStatus(const std::string& text) override;
  void SetAddressLine(const std::string& text) override;
  void AppendDump(std::string_view text) override;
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
  void OnWriteCsvFile();
  void OnWriteTlmFile();
  void OnShowAbout();
  void OnShowStation();
  void OnExportHistory();
  void OnFollowNewest(bool on);
  // The station window's lines as they are now.
  station::StationReport StationReportNow();
  // The open station window, or null.
  StationWindow* station_window() const { return station_window_; }
  // "Follow newest frame", the window's place, the open tab, the selected field and the
  // bar or line choice are remembered in this file of the data folder.
  static constexpr const char* kWindowStateFile = "window_state.ini";

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Applies what start-up found in conf.ini.
  void Form_Load(const settings::StartupConfiguration& startup);
  // One program at a time is the station of its folders; a second one is told why not.
  void TakeStationLock(const settings::StartupConfiguration& startup,
                       const std::string& archive_path);
  void ConnectControls();
  // The station entries: menus, the remembered follow setting, the lamp's tooltip.
  void ConnectStationControls();
  void UpdateLampTooltip();
  // Shortcuts beyond the menus' and the browser's keys and wheel.
  void ConnectDesktopHabits();
  QString WindowStatePath() const;
  // Takes back the tab, field and chart kind of the last run; the place waits for show.
  void RestoreWindowState();
  void SaveWindowState();
  // Moves the window to where it was last time when that is still on a screen.
  bool PlaceAsLastTime();

  std::unique_ptr<presentation::KeyState> own_keys_;
  std::unique_ptr<station::FileDialog> own_file_dialog_;
  std::unique_ptr<presentation::MessageBox> own_message_box_;
  std::unique_ptr<presentation::EventPump> own_event_pump_;
  std::unique_ptr<station::ArchiveRangeDialog> own_archive_dialog_;
  presentation::KeyState& keys_;
  station::FileDialog& file_dialog_;
  presentation::MessageBox& message_box_;
  presentation::EventPump& event_pump_;
  station::ArchiveRangeDialog& archive_dialog_;

  Form1Controls form_;
  intake::SystemClock clock_;
  // Held until the station has written its last frame.
  std::unique_ptr<settings::StationLock> station_lock_;
  station::Station station_;
  // Sends the station's shared frames; goes before the station does.
  std::unique_ptr<sharing::SharingWiring> sharing_wiring_;
  settings::Configuration configuration_;
  // Where the window keeps what it remembers across starts (the data folder).
  std::string state_folder_;
  // What the cells show now, so that unchanged ones are not repainted.
  std::array<presentation::Rgb, decoding::FieldCount> cell_backgrounds_;
  std::array<std::string, decoding::FieldCount> cell_texts_;
  // The dump tab's lines, at most DUMP_LINES of them.
  presentation::DumpLines dump_lines_{settings::Configuration::kDefaultDumpLines};
  bool importing_ = false;
  bool busy_ = false;
  bool centred_ = false;
  std::optional<QPoint> saved_position_;
  QPointer<AboutWindow> about_;
  QPointer<StationWindow> station_window_;
  QTimer* lamp_timer_ = nullptr;
  LiveWiring* live_ = nullptr;  // a child object of the window
};

}  // namespace orvante::window
