/*
 * Test doubles for the View and KeyState interfaces. RecordingView keeps the latest value of each
 * call in public fields, with one slot per field in arrays sized by the field count, so a test can
 * drive presentation code and then read what the window would show. A few calls also keep a
 * history: counts of cell writes and charts drawn, and the lists of every status and every busy
 * change. FakeKeyState answers GroupChartRequested from a flag the test sets beforehand.
 */
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/chart_model.h"
#include "presentation/view.h"

namespace orvante::presentation {

// A View that remembers what the window would show now, for tests of every level.
class RecordingView : public View {
 public:
  // Size of every per-field array below; Index turns a field number into its slot.
  static constexpr std::size_t kFields = decoding::FieldCount;

  void SetFieldLabels(decoding::FieldIndex field, std::string_view caption,
                      std::string_view unit) override {
    captions[Index(field)] = caption;
    units[Index(field)] = unit;
  }
  void SetCellText(decoding::FieldIndex field, const std::string& text) override {
    cells[Index(field)] = text;
    // Counts every write, including a repeat of the same text, so a test can tell whether a
    // refresh wrote cells at all.
    ++cell_writes;
  }
  void SetCellBackground(decoding::FieldIndex field, Rgb colour) override {
    backgrounds[Index(field)] = colour;
  }
  void SetOptionSelected(decoding::FieldIndex field, bool selected) override {
    options[Index(field)] = selected;
  }
  void SetCellLimit(decoding::FieldIndex field, Severity severity,
                    const std::string& tooltip) override {
    limit_marks[Index(field)] = severity;
    limit_tooltips[Index(field)] = tooltip;
  }
  void SetTimestampLines(const std::string& obc, const std::string& rx) override {
    obc_line = obc;
    rx_line = rx;
  }
  void SetCounter(const std::string& text) override { counter = text; }
  void SetBrowserRange(int position, int maximum) override {
    scroll_position = position;
    scroll_maximum = maximum;
  }
  void SetChartTitle(const std::string& title) override { chart_title = title; }
  void ShowChart(ChartModel model) override {
    chart = std::move(model);
    // Counts each ShowChart call, so a test can see a redraw even when the model is unchanged.
    ++charts_drawn;
  }
  void SetStatus(const std::string& text) override {
    status = text;
    // status holds only the latest text; statuses keeps each one in order, so a message
    // overwritten within one step can still be checked.
    statuses.push_back(text);
  }
  void SetAddressLine(const std::string& text) override { address_line = text; }
  // AppendDumpLines is not overridden, so View's default joins the lines with CR LF and comes
  // through here.
  void AppendDump(std::string_view text) override { dump += text; }
  void ClearDump() override { dump.clear(); }
  void SetConnectionState(const std::string& text, Rgb colour) override {
    connection_state = text;
    lamp = colour;
  }
  void SetBusy(bool on) override {
    busy = on;
    busy_changes.push_back(on);
  }

  std::array<std::string, kFields> captions;
  std::array<std::string, kFields> units;
  std::array<std::string, kFields> cells;
  std::array<Rgb, kFields> backgrounds{};
  std::array<Severity, kFields> limit_marks{};
  std::array<std::string, kFields> limit_tooltips;
  // Aggregate initialisation sets element 0 true and every other element false.
  std::array<bool, kFields> options{true};  // button 0 is selected at start
  int cell_writes = 0;
  std::string obc_line, rx_line, counter, chart_title, status, address_line, dump;
  std::vector<std::string> statuses;
  // Starting values that a test sees before any SetBrowserRange call.
  int scroll_position = 1, scroll_maximum = 32767;
  ChartModel chart;
  int charts_drawn = 0;
  std::string connection_state;
  // The lamp colour a test sees before any SetConnectionState call.
  Rgb lamp{192, 192, 192};
  bool busy = false;
  std::vector<bool> busy_changes;

 private:
  static std::size_t Index(decoding::FieldIndex field) { return static_cast<std::size_t>(field); }
};

// Shift or the right mouse button, as a test sets it.
class FakeKeyState : public KeyState {
 public:
  bool GroupChartRequested() override { return held; }
  bool held = false;
};

}  // namespace orvante::presentation
