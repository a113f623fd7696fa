#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "decoding/frame_buffer.h"
#include "decoding/frame_history.h"
#include "presentation/limits.h"
#include "presentation/plot_session.h"
#include "presentation/qt/plot_view.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QTreeWidget;

namespace orvante::window {

class PlotArchiveReader;

// Where the plot window's samples come from: the archive file, read on a thread of its own,
// or, without an archive (ARCHIVE=NO), the station's history.
struct PlotSource {
  std::string archive_path;  // empty: the history
  const decoding::FrameHistory* history = nullptr;
  // The limits drawn as bands behind an axis that shows one field; null: none.
  const presentation::Limits* limits = nullptr;
};

// The plot window: a searchable list of the fields, stacked graphs on one UTC time axis,
// the range (presets, a typed from/to, follow live), the legend tables and the readout,
// a click on a sample for its reception's values, exports (PNG, SVG, CSV) and plot sets kept
// by name in the data folder, the last one taken back when the window opens.
class PlotWindow : public QMainWindow {
  Q_OBJECT

 public:
  // data_folder: where plot sets are kept (in kPlotSetFolder) and the last one.
  PlotWindow(PlotSource source, std::string data_folder, QWidget* parent = nullptr);
  ~PlotWindow() override;

  static constexpr const char* kPlotSetFolder = "plot_sets";
  static constexpr const char* kLastPlotSetFile = "last_plot.plotset";

  presentation::PlotSession& session() { return session_; }
  presentation::PlotView& view() { return *view_; }
  // Whether an answer of the archive is awaited.
  bool reading() const { return reading_; }
  // Frames of another length than 272 octets the visible span holds, which are not drawn.
  std::int64_t skipped() const { return skipped_; }
  QString StatusText() const;

  // Adds field to the graph chosen in the graph list (the last one when none is), or to a
  // new graph below when its unit does not fit there.
  void AddField(decoding::FieldIndex field);
  // Adds field as a new graph at the bottom.
  void AddFieldAsGraph(decoding::FieldIndex field);
  void ChoosePreset(presentation::RangePreset preset);
  void ChooseSpan(const presentation::TimeSpan& span);
  void SetFollowing(bool on);
  // Replaces the window's graphs and range with those of set.
  void OpenSet(const presentation::PlotSet& set);
  // Keeps the window's set under name in the plot set folder; the reason of a failure.
  std::string SaveSetAs(const std::string& name);
  // The plot set folder, and the file the window's set is kept in when it closes.
  std::string SetFolder() const;
  std::string LastSetPath() const;
  // Keeps the window's set as the last one; done when it closes.
  void KeepLastSet();

  // A live frame of 272 octets with its receive stamp; drawn while following live.
  void OnLiveBeacon(const std::string& rx_stamp, const decoding::FrameBuffer& frame);

  // The exports; false and the reason in the status line when the file cannot be written.
  bool ExportPng(const QString& path);
  bool ExportSvg(const QString& path);
  bool ExportCsv(const QString& path);

  // The reception at time: its 137 values with the grid's captions and texts, its receive
  // time and its source, in a window of its own (read from the archive first).
  void ShowReception(double time);
  // The last reception window opened, or null.
  QWidget* reception_window() const { return reception_window_; }

  // Seconds since 1970 UTC now, to the millisecond.
  static double NowSeconds();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void BuildMenus();
  // Asks the source for what the session misses, then draws.
  void Read();
  bool FollowHasItsSamples() const;
  void Redraw();
  // The limit bands of each axis that shows the traces of one field with limits.
  void ShowLimitBands();
  // Counts the frames of the visible span that are not drawn, on the reading thread.
  void CountSkipped();
  void AfterSetChanged();
  // The window's graphs become those of set; the range and live follow stay.
  void Reshape(const presentation::PlotSet& set);
  void FillGraphList();
  void FillSetMenu();
  void UpdateRangeLine();
  void ShowStatus();
  void SetStatus(const QString& text);
  // The graph the graph list points at.
  std::size_t ChosenGraph() const;
  void RemoveChosenTrace();
  void ToggleChosenStyle();
  void FixChosenAxes();
  void OnTypedSpan();
  void OnPresetChosen(int index);
  void ShowReceptionTexts(double time, std::vector<decoding::TelemetryRecord> records,
                          std::vector<std::string> sources);

  PlotSource source_;
  std::string data_folder_;
  presentation::PlotSession session_;
  presentation::PlotView* view_ = nullptr;
  PlotArchiveReader* reader_ = nullptr;  // null without an archive
  // Only the newest request's answer is drawn; the reading thread skips older ones.
  std::shared_ptr<std::atomic<std::uint64_t>> latest_;
  std::uint64_t tickets_ = 0;
  std::shared_ptr<std::atomic<std::uint64_t>> latest_count_;
  std::uint64_t count_tickets_ = 0;
  bool reading_ = false;
  // Following live, the samples of the followed span have come from the source.
  bool follow_loaded_ = false;
  std::int64_t skipped_ = 0;
  QString problem_;
  QTimer follow_timer_;

  QLineEdit* search_ = nullptr;
  QListWidget* fields_ = nullptr;
  QTreeWidget* graphs_ = nullptr;
  QComboBox* presets_ = nullptr;
  // The range box's entry for the chosen span; a zoom or pan away from it shows "Typed range".
  int chosen_preset_index_ = 0;
  QLineEdit* from_ = nullptr;
  QLineEdit* to_ = nullptr;
  QCheckBox* follow_ = nullptr;
  QLabel* status_ = nullptr;
  QMenu* set_menu_ = nullptr;
  QPointer<QWidget> reception_window_;
};

}  // namespace orvante::window
