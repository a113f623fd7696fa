#pragma once

#include <charconv>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "presentation/chart_model.h"
#include "presentation/view.h"

namespace orvante::station {

// The one place that decides when the station's work reaches the screen. Everything passes
// through to the real view at once, except:
// - dump lines, handed over in batches of kBatchLines lines, and whenever Flush() is called
//   (before every turn of the event loop, so that lines a live frame writes in that turn
//   come after the ones before it);
// - the address and status lines of a frame during an import, passed on at most ten times
//   a second, the last one held back passed on by SettleImport(), so that the texts end as
//   if every change had been shown;
// - with deferred redraws, a live frame's address and status lines and the redraw of the
//   selection (grid and chart), which wait for Redraw(): the window keeps up with a fast
//   server by drawing the latest state a few times a second. Without deferred redraws,
//   every live frame is drawn at once.
class CoalescingView : public presentation::View {
 public:
  static constexpr int kBatchLines = 1000;
  static constexpr auto kImportTextInterval = std::chrono::milliseconds(100);

  explicit CoalescingView(presentation::View& view) : view_(view) {}
  ~CoalescingView() override { Flush(); }
  CoalescingView(const CoalescingView&) = delete;
  CoalescingView& operator=(const CoalescingView&) = delete;

  // What a due redraw of live frames draws: the selection, the browser following them.
  void SetLiveRedraw(std::function<void()> redraw) { live_redraw_ = std::move(redraw); }

  // --- Dump lines ---
  CoalescingView& Append(std::string_view text) {
    dump_.append(text);
    return *this;
  }
  template <typename Integer>
  CoalescingView& AppendNumber(Integer value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    dump_.append(digits, end);
    return *this;
  }
  // Ends the line with CR LF; every kBatchLines lines go to the view.
  void EndLine() {
    dump_.append("\r\n");
    if (++dump_lines_ >= kBatchLines) Flush();
  }
  void Flush() {
    if (!dump_.empty()) view_.AppendDump(dump_);
    DiscardDump();
  }
  // Forgets the lines not yet handed over; for a dump that is being cleared.
  void DiscardDump() {
    dump_.clear();
    dump_lines_ = 0;
  }

  // --- The texts of a frame ---
  void BeginImport() { importing_ = true; }
  // The end of an imported file: the texts held back are shown.
  void SettleImport();
  // A live frame is being handled: its texts may wait for the redraw.
  void BeginLiveFrame() { in_live_frame_ = true; }
  void EndLiveFrame() { in_live_frame_ = false; }
  // The address line and status of a decoded frame (throttled during an import, held during
  // a live frame with deferred redraws).
  void ShowFrameAddress(const std::string& text);
  void ShowFrameStatus(const std::string& text);
  // The status of a live frame's capture and archive write (held with deferred redraws).
  void ShowLiveStatus(const std::string& text);
  // The limit state changes a live frame brought ("CIP temp 1 yellow high (41.20 C)"): said
  // once, in front of the next live status that reaches the screen, together with those of
  // frames whose status was never drawn.
  void TellLimitChanges(const std::string& text);

  // --- Redraws of live frames ---
  void DeferLiveRedraws(bool defer) { defer_live_redraws_ = defer; }
  bool live_redraw_due() const { return live_redraw_due_; }
  // A live frame changed the history: drawn now, or marked due with deferred redraws.
  void LiveRedrawNeeded();
  // Draws a due redraw: the held texts, then the selection.
  void Redraw();

  // --- presentation::View, passed through ---
  void SetFieldLabels(decoding::FieldIndex field, std::string_view caption,
                      std::string_view unit) override {
    view_.SetFieldLabels(field, caption, unit);
  }
  void SetCellText(decoding::FieldIndex field, const std::string& text) override {
    view_.SetCellText(field, text);
  }
  void SetCellBackground(decoding::FieldIndex field, presentation::Rgb colour) override {
    view_.SetCellBackground(field, colour);
  }
  void SetOptionSelected(decoding::FieldIndex field, bool selected) override {
    view_.SetOptionSelected(field, selected);
  }
  void SetCellLimit(decoding::FieldIndex field, presentation::Severity severity,
                    const std::string& tooltip) override {
    view_.SetCellLimit(field, severity, tooltip);
  }
  void SetTimestampLines(const std::string& obc_line, const std::string& rx_line) override {
    view_.SetTimestampLines(obc_line, rx_line);
  }
  void SetCounter(const std::string& text) override { view_.SetCounter(text); }
  void SetBrowserRange(int position, int maximum) override {
    view_.SetBrowserRange(position, maximum);
  }
  void SetChartTitle(const std::string& title) override { view_.SetChartTitle(title); }
  void ShowChart(presentation::ChartModel chart) override { view_.ShowChart(std::move(chart)); }
  void SetStatus(const std::string& text) override { view_.SetStatus(text); }
  void SetAddressLine(const std::string& text) override { view_.SetAddressLine(text); }
  // Whole lines, after the batch collected so far.
  void AppendDump(std::string_view text) override {
    Flush();
    view_.AppendDump(text);
  }
  void AppendDumpLines(std::vector<std::string> lines) override {
    Flush();
    view_.AppendDumpLines(std::move(lines));
  }
  void ClearDump() override {
    DiscardDump();
    view_.ClearDump();
  }
  void SetConnectionState(const std::string& text, presentation::Rgb lamp) override {
    view_.SetConnectionState(text, lamp);
  }
  void SetBusy(bool busy) override { view_.SetBusy(busy); }

 private:
  // A text changed for every imported frame: passed on at most every kImportTextInterval.
  struct ThrottledText {
    std::string text;
    bool held = false;
    std::chrono::steady_clock::time_point next{};
    // Whether text is to be shown now; otherwise it is kept for Settle.
    bool Pass(const std::string& new_text);
  };
  bool HoldingLiveTexts() const { return in_live_frame_ && defer_live_redraws_; }
  // A live status with the limit changes not yet told in front of it; they count as told.
  std::string WithLimitChanges(const std::string& status);

  presentation::View& view_;
  std::string dump_;
  int dump_lines_ = 0;

  bool importing_ = false;
  ThrottledText import_address_;
  ThrottledText import_status_;

  bool in_live_frame_ = false;
  bool defer_live_redraws_ = false;
  bool live_redraw_due_ = false;
  std::optional<std::string> held_address_;
  std::optional<std::string> held_status_;
  std::string limit_changes_;
  int untold_limit_changes_ = 0;  // beyond those in limit_changes_
  std::function<void()> live_redraw_;
};

}  // namespace orvante::station
