#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/frame_buffer.h"
#include "decoding/frame_history.h"
#include "export/output_names.h"
#include "export/window_snapshot.h"
#include "intake/capture_file.h"
#include "intake/kiss.h"
#include "intake/utc_clock.h"
#include "presentation/limits.h"
#include "presentation/limits_list.h"
#include "presentation/value_texts.h"
#include "presentation/view.h"
#include "sharing/sharing.h"
#include "station/archive_road.h"
#include "station/coalescing_view.h"
#include "station/fetch_sink.h"
#include "station/live_road.h"
#include "station/ports.h"
#include "station/station_counters.h"
#include "station/station_report.h"

namespace orvante::station {

// The ground station the program is: the history of decoded frames, the frame buffer, the
// selection, the browser, the files chosen and written, and the road of live frames. Its
// public methods are what the user can do; everything it decides reaches the screen through
// the view. The main window owns one.
class Station {
 public:
  // Status text for a frame that finds the history full.
  static constexpr const char* kHistoryFull = LiveRoad::kHistoryFull;
  // Live frames of this many octets or fewer leave no trace.
  static constexpr std::size_t kIgnoredUpTo = LiveRoad::kIgnoredUpTo;

  Station(presentation::View& view, presentation::KeyState& keys, presentation::EventPump& pump,
          intake::Clock& clock);
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  // Start-up settings: the prefix of snapshot names (IMAGE_PATH) and the folder of the day's
  // capture file of live frames, made when first needed; the import dialogs open there.
  void SetImagePath(std::string image_path) { ImagePath = std::move(image_path); }
  void SetCaptureFolder(std::string folder) {
    serial_.SetCaptureFolder(folder);
    live_.SetCaptureFolder(std::move(folder));
  }
  // The frame archive every road writes into (null: none), and the name live frames are
  // archived under ("server:port"). A problem opening it goes to the status line.
  void SetArchive(std::unique_ptr<ArchiveRoad> archive, std::string live_source);
  // Another program is the station of this program's folders (refusal says which): this
  // one runs without the live road, archive writes and sharing, and says why on the status
  // line and in the station window. Set before SetArchive and StartSharing.
  void RefuseStationRoles(std::string refusal) { station_refusal_ = std::move(refusal); }
  // Why this program is not the station; empty while it is.
  const std::string& station_refusal() const { return station_refusal_; }
  // The status line text of a refused program.
  std::string StationRefusalText() const;
  // Called on the archive's thread when it has news (a failure, frames written or queued
  // for sharing): it must arrange for OnArchiveNews to be called on the window's thread.
  // Set before SetArchive.
  void SetArchiveNotifier(std::function<void()> notify) { archive_notifier_ = std::move(notify); }
  // The archive's news: a failure or recovery on the status line, sharing woken for frames
  // that entered the outbox.
  void OnArchiveNews();
  // At start, after StartSharing: the frames of the day's and the day before's capture files
  // that the archive lacks are written (and queued for sharing) on the archive's thread; the
  // status line tells how many there were, the station window's Archive section too.
  void CatchUpFromCaptures();
  // Waits until the archive's thread has tried everything it was given, then takes its news.
  void SettleArchive();

  // The limits values are checked against: the grid marks the shown record's values out of
  // them, the field chart draws their zones, and live frames change the fields' limit
  // states. New limits take effect at once (the grid and chart are drawn again).
  void SetLimits(presentation::Limits limits);
  const presentation::Limits& limits() const { return limits_monitor_.limits(); }
  // At start-up, after SetArchive: the live limit events the archive kept from `since` on
  // (a stamp; empty for all) fill the station window's list, and every field takes the
  // state the archive ended with. A failure goes to the status line.
  void RestoreLimitEvents(const std::string& since);
  // "Clear" in the station window's Limits section: forgets the fields that left their
  // limits (those out of limits now stay). Gives the time of the clearing (the UTC stamp of
  // now), from which RestoreLimitEvents reads the next start's list.
  std::string ClearLimitsList();
  const presentation::LimitsList& limits_list() const { return limits_list_; }

  // --- The user's commands ---

  // "Open KISS File" and "Open Server Log": the import preparation, the file dialog with
  // the import's filter, then the chosen files' import.
  void OpenKissFiles(FileDialog& dialog, presentation::MessageBox& messages);
  void OpenSatnogsFiles(FileDialog& dialog, presentation::MessageBox& messages);

  // The start of both import commands: asks for files; once the dialog has ended with a
  // choice, or with a cancel while ChosenFiles holds files to read again, refills the
  // catalogue and empties the value cells, the history and the dump. A choice replaces
  // ChosenFiles (sorted). The dialog opens in the capture folder. Returns whether the files of
  // ChosenFiles are to be read now: false after a failed dialog, a cancel with nothing to read
  // again (nothing changes then), or a choice too long for the name buffer (which is told in a
  // message box).
  bool ChooseImportFiles(FileDialog& dialog, presentation::MessageBox& messages,
                         std::string_view filter);

  // Reads KISS capture files, in the order given, into the history; the caller has already
  // prepared the import. For each path: CurrentInputPath and the status line become the
  // path, the event loop gets one turn, then every frame record is stored from FrameBuffer
  // position 0 (command byte), listed in the dump as "<octet 17>:  | len:  | <length>" and
  // decoded when it is 273 bytes long; finally field 0 is selected and the browser
  // refreshed. A file that cannot be read gives no records and a status line naming it and
  // the reason; its closing steps still run.
  void ImportKissFiles(const std::vector<std::string>& paths);

  // Reads SatNOGS text exports, in the order given, into the history (same preparation by
  // the caller). For each path: CurrentInputPath and the status line become the path; with
  // the busy pointer on and one turn of the event loop, the dump gets
  // "records from SatNOGS: <k>" and, after repeated lines are removed (the counter showing
  // each line number), "after removing duplicates: <a>"; the lines are stored from
  // FrameBuffer position 1 from the bottom of the file up and decoded when they hold 272
  // octets, with the counter and a turn of the event loop at every hundredth line; finally
  // the busy pointer goes off, field 0 is selected and the browser refreshed. A file that
  // cannot be read ends the whole command, with a status line naming it and the reason.
  // Files are never written.
  void ImportSatnogsFiles(const std::vector<std::string>& paths);

  // "Write CSV File": the history to the file named after CurrentInputPath; the status line
  // says what happened. Nothing is written while CurrentInputPath is empty. No export is
  // written over a file the last import read: it takes a name beside it.
  void WriteCsvFile();

  // "Export History as CSV...": the history, live records too, in the format of "Write CSV
  // File", to path (chosen in a save dialog that proposes HistoryExportName()).
  void ExportHistoryCsv(const std::string& path);
  // "<first record's date>_orvante_history.csv" in the capture folder.
  std::string HistoryExportName() const;

  // "Write TLM File": the report of what the grid shows, to the file named after
  // CurrentInputPath, which becomes "orvante.tlm" first when it is empty ("<stem>_report.tlm"
  // when that is a file of the last import, which the status line then says). The
  // status line names the file by its full path.
  void WriteTlmFile();

  // The "S" button: the window's picture at the path SnapshotPath() gives (the status line
  // says when that is not the usual name because of the last import).
  void TakeSnapshot(exports::SnapshotWindow& window, presentation::MessageBox& box);

  // The bytes of one read from the KISS server, whatever they hold: several frames, a part
  // of one, or noise. Each complete frame of more than kIgnoredUpTo octets is stamped,
  // stored from FrameBuffer position 1, listed in the dump as "<stamp> | <HEX>", decoded
  // when it holds exactly 272 octets, followed by a selection of SelectedField, and
  // appended with its raw bytes to the day's capture file (the status line tells the
  // outcome).
  void OnLiveBytes(std::string_view bytes);
  // A new connection begins: a frame cut off by the last one is not continued, but counted.
  // The capture file is opened again for the first frame of the connection.
  void OnLiveConnectionStarted() { live_.ConnectionStarted(); }
  // The serial TNC's road (SERIAL_PORT): its bytes are handled as the KISS server's are, into
  // the same history, dump, capture file, archive and sharing, with counts of their own.
  // Its frames are archived under source (the device).
  void OnSerialBytes(std::string_view bytes) { FeedLive(serial_, bytes); }
  void OnSerialConnectionStarted() { serial_.ConnectionStarted(); }
  void SetSerialSource(std::string source) {
    serial_.SetArchive(archive_.get(), std::move(source));
  }
  // "Follow newest frame": while on, each live frame moves the browser to the newest record.
  void SetFollowNewest(bool on) { follow_newest_ = on; }
  // ROLLING_HISTORY=YES: a live frame that finds the history full drops its oldest record
  // and takes the newest place; the browser stays on the record it shows unless it follows
  // the newest. Imports keep a full history as it is.
  void SetRollingHistory(bool on) { rolling_history_ = on; }
  // "Clear History": the history, the grid, the chart and the dump emptied as an import's
  // preparation empties them; capture files and the archive keep every frame.
  void ClearHistory();
  bool follow_newest() const { return follow_newest_; }
  // Shown every live frame of 272 octets right after it is decoded, with its receive stamp
  // and the frame buffer holding it (from position 1): a plot following live reception.
  // Null: nobody listens, and the road pays nothing for it.
  using LiveBeaconListener =
      std::function<void(const std::string& rx_stamp, const decoding::FrameBuffer& frame)>;
  void SetLiveBeaconListener(LiveBeaconListener listener) {
    live_beacon_listener_ = std::move(listener);
  }
  // With deferred redraws, a live frame only marks the selection's redraw (grid and chart)
  // as due, and RedrawLive() draws it: the window keeps up with a fast server by drawing
  // the latest state a few times a second. Without them every frame redraws at once.
  void DeferLiveRedraws(bool defer) { view_.DeferLiveRedraws(defer); }
  bool live_redraw_due() const { return view_.live_redraw_due(); }
  void RedrawLive() { view_.Redraw(); }

  // "Open Archive...": the dialog's time range, then the newest records of that range
  // loaded as an import of their frames. Without an archive the status line says why.
  void OpenArchive(ArchiveRangeDialog& dialog);
  // "Fetch from SatNOGS DB...": where the fetch keeps its frames, the archive road's thread;
  // null without an archive, which the status line then names.
  std::unique_ptr<FetchSink> MakeFetchSink();
  // The end of a fetch: its outcome in the status line and, once it kept frames, the
  // newest records of its range loaded as "Open Archive..." loads them.
  void FinishFetch(const fetch::FetchJob& job, const FetchSink& sink);
  // At start-up (RESTORE_HISTORY=YES): the newest records of the whole archive, loaded the
  // same way; nothing happens with an empty archive or none. The status line then tells
  // startup_status (which settings were read) and how many records came, in one text.
  void RestoreHistory(const std::string& startup_status = {});
  // Start-up of frame sharing, after SetArchive: judges the conf.ini keys and, when they are
  // good, forwards live beacons from the archive's outbox through poster (which outlives the
  // station). A key that keeps sharing off is named in the status line, as is a missing
  // archive or an outbox that cannot be opened.
  void StartSharing(const settings::SharingKeys& keys, std::string version,
                    sharing::FramePoster& poster);

  // The user selected a field's button.
  void SelectField(decoding::FieldIndex field);
  // The user moved the browser's scroll bar.
  void MoveBrowser(int position);
  // The user ticked or unticked "B": redraws the field chart of SelectedField.
  void SetBarChart(bool checked);

  // --- Steps the commands are made of ---

  // Writes every field's caption and unit label.
  void FillCatalogue();
  // Empties the 137 value cells.
  void ClearCells();
  // Writes the texts of the record at position 1 to HistoryCapacity (a slot above Count()
  // shows what it holds) and the two time-stamp lines; 0 changes nothing.
  void ShowRecord(int position);
  // Decodes the 272-octet frame in the frame buffer with CurrentRxTimestamp: address line,
  // new record, browser maximum. Tells the status line when the history is full.
  void DecodeCurrentFrame();
  // Writes the counter and shows the record at the browser's position.
  void RefreshBrowser();
  // Sets the scroll bar's maximum; a maximum below the position moves the position down
  // to it (not below 1) and refreshes the browser as a user's move would.
  void SetBrowserMaximum(int maximum);
  void DrawFieldChart(decoding::FieldIndex field);
  void DrawGroupChart(decoding::FieldIndex a, decoding::FieldIndex b, decoding::FieldIndex c);
  // The newest records of the range (up to HistoryCapacity), in receive-time order, as an
  // import of their frames: the catalogue refilled, cells, history and dump emptied, each
  // frame listed in the dump as "<stamp> | <HEX>" and decoded with its receive time, then
  // field 0 selected and the browser refreshed; the status line tells how many came.
  // CurrentInputPath stays as it was. Frames read back are not archived again. A
  // status_before is kept in front of that text, joined by "; ".
  void LoadFromArchive(const archive::TimeRange& range, const std::string& status_before = {});
  // Path of the next snapshot picture in ImagePath; CurrentInputPath becomes
  // "kv4_screenshot.bmp" first when it is empty. "<stem>_snapshot.png" when the usual name
  // is a file of the last import.
  std::string SnapshotPath() { return SnapshotName().name; }

  // --- What the station holds ---

  const decoding::FrameHistory& history() const { return history_; }
  const decoding::FrameBuffer& frame_buffer() const { return frame_buffer_; }
  decoding::FieldIndex selected_field() const { return SelectedField; }
  const std::string& current_rx_timestamp() const { return CurrentRxTimestamp; }
  const std::string& current_input_path() const { return CurrentInputPath; }
  const std::vector<std::string>& chosen_files() const { return ChosenFiles; }
  const std::string& image_path() const { return ImagePath; }
  int browser_position() const { return browser_position_; }
  int browser_maximum() const { return browser_maximum_; }
  bool bar_chart() const { return bar_chart_; }
  // What the live road has seen since start-up.
  StationCounters counters() const { return live_.counters(); }
  // What the serial TNC's road has seen since start-up.
  StationCounters serial_counters() const { return serial_.counters(); }
  const std::string& capture_folder() const { return live_.capture_folder(); }
  // The capture file the last live frame went to, and the last write error (empty if none).
  const std::string& capture_path() const { return last_road_->capture_path(); }
  const std::string& capture_error() const { return last_road_->capture_error(); }
  // How many times a capture file has been opened for live frames.
  int capture_opens() const { return live_.capture_opens() + serial_.capture_opens(); }
  // Texts the value cells show now, as the report copies them.
  const presentation::CellTexts& cell_texts() const { return cell_texts_; }
  // Why frames are not archived now (no archive, or the last write failed); empty while
  // every frame is archived or no archive is wanted.
  std::string archive_problem() const;
  // The file of the archive every road writes into; empty without one.
  std::string archive_path() const;
  // What the station window shows of the archive.
  ArchiveFacts archive_facts();
  sharing::Sharing& sharing() { return sharing_; }

 private:
  // Tests arrange a history or a selection directly.
  friend class StationTestAccess;

  void SetCell(decoding::FieldIndex field, std::string text);
  // Field chart (one field) or group chart (three): rebuilt from the whole history.
  void DrawChart(std::initializer_list<decoding::FieldIndex> fields);
  // The limit marks of the record's values (records of any road are marked alike).
  void MarkCells(const decoding::TelemetryRecord& record);
  void UnmarkCells();
  // Checks the limits of a live record: its state changes go to the list, the status line
  // and, with the frame, the archive.
  void CheckLiveLimits(const decoding::TelemetryRecord& record, const std::string& rx_stamp);
  // Busy pointer off, field 0 selected, browser refreshed: the end of every imported file.
  void CloseImportedFile();
  // Commits an imported file's frames to the archive; a failure goes to the status line.
  void FinishArchiving();
  // Shows a live frame: the frame buffer, the dump, the decoded record. Gives whether it
  // was a beacon that found the history full.
  bool ShowLiveFrame(const LiveRoad::Frame& frame);
  // One read of a live road's line, to the screen and on to the road's files.
  void FeedLive(LiveRoad& road, std::string_view bytes);
  // Grid and chart after live frames: the selection drawn again, the browser on the newest
  // record while following it.
  void DrawLiveState();
  // The dump line "<stamp> | <HEX>" of a live or archived frame.
  void AppendFrameLine(std::string_view stamp, std::span<const std::uint8_t> octets);
  std::size_t TakeDecoded(ArchiveRoad::DecodedNewest decoded);
  exports::OutputName SnapshotName();

  // The real view, behind the one place that decides when the screen is drawn.
  CoalescingView view_;
  presentation::KeyState& keys_;
  presentation::EventPump& pump_;
  intake::Clock& clock_;

  decoding::FrameHistory history_;
  decoding::FrameBuffer frame_buffer_;
  decoding::FieldIndex SelectedField = 0;
  std::string CurrentRxTimestamp;
  std::string CurrentInputPath;
  std::vector<std::string> ChosenFiles;
  // The files the last import read; no export is written over them.
  std::vector<std::string> imported_files_;
  std::string ImagePath;

  presentation::CellTexts cell_texts_;
  int browser_position_ = 1;
  int browser_maximum_;
  bool bar_chart_ = true;

  std::string live_line_;
  LiveRoad live_;
  LiveRoad serial_;
  // The road of the last live read.
  LiveRoad* last_road_ = &live_;  // the road of the frame being shown, or of the last one
  bool follow_newest_ = false;
  // While a restore that ends on the newest record fills the history: no record is shown.
  bool records_held_ = false;
  bool rolling_history_ = false;
  // A live frame changed the history since the grid and chart were last drawn.
  bool live_records_changed_ = false;
  LiveBeaconListener live_beacon_listener_;
  // Decodable frames of the running import that found the history full.
  std::int64_t beyond_history_ = 0;
  // The status line at the end of an imported file whose frames overran the history.
  void TellBeyondHistory();

  presentation::LimitsMonitor limits_monitor_;
  presentation::LimitsList limits_list_;
  std::vector<presentation::LimitEvent> limit_events_;  // of the live frame being shown
  int fields_out_ = 0;  // fields whose live limit state is not green
  // The value cells given a limit mark or tooltip.
  std::array<bool, decoding::FieldCount> cell_marked_{};

  std::unique_ptr<ArchiveRoad> archive_;
  std::function<void()> archive_notifier_;
  std::string station_refusal_;
  std::string live_source_;
  // Shares live frames from archive_'s outbox.
  sharing::Sharing sharing_;
};

}  // namespace orvante::station
