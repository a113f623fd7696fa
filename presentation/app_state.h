#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "decoding/frame_buffer.h"
#include "decoding/frame_history.h"
#include "presentation/chart_model.h"
#include "presentation/value_texts.h"
#include "presentation/view.h"

namespace orvante::presentation {

// The state of the whole program, owned by the main window, and the operations that
// change what the window shows. Everything is written to the screen through View.
class AppState {
 public:
  // Status text for a frame that finds the history full.
  static constexpr const char* kHistoryFull = "history full (1000 records)";

  AppState(View& view, KeyState& keys) : view_(view), keys_(keys) {}

  View& view() { return view_; }

  // Writes every field's caption and unit label.
  void FillCatalogue();

  // Empties the 137 value cells.
  void ClearCells();

  // Writes the texts of the record at position 1 to HistoryCapacity (a slot above
  // Count() shows what it holds) and the two time-stamp lines; 0 changes nothing.
  void ShowRecord(int position);

  // Decodes the 272-octet frame in frame_buffer with CurrentRxTimestamp: address line,
  // new record, browser maximum. Tells the status line when the history is full.
  void DecodeCurrentFrame();

  // Browser and field selection.
  void RefreshBrowser();
  void SelectField(decoding::FieldIndex field);
  // Sets the scroll bar's maximum; a maximum below the position moves the position down
  // to it (not below 1) and refreshes the browser as a user's move would.
  void SetBrowserMaximum(int maximum);
  // The user moved the scroll bar.
  void OnBrowserMoved(int position);

  // Chart.
  void DrawFieldChart(decoding::FieldIndex field);
  void DrawGroupChart(decoding::FieldIndex a, decoding::FieldIndex b, decoding::FieldIndex c);
  // The user ticked or unticked "B": redraws the field chart of SelectedField.
  void OnBarChartClicked(bool checked);

  int browser_position() const { return browser_position_; }
  int browser_maximum() const { return browser_maximum_; }
  bool bar_chart() const { return bar_chart_; }
  // Texts the value cells show now, as the report copies them.
  const CellTexts& cell_texts() const { return cell_texts_; }

  decoding::FrameHistory history;
  decoding::FrameBuffer frame_buffer;
  decoding::FieldIndex SelectedField = 0;
  std::string CurrentRxTimestamp;
  std::string CurrentInputPath;
  std::vector<std::string> ChosenFiles;
  std::string ImagePath;

 private:
  void SetCell(decoding::FieldIndex field, std::string text);
  // Field chart (one field) or group chart (three): rebuilt from the whole history.
  void DrawChart(std::initializer_list<decoding::FieldIndex> fields);

  View& view_;
  KeyState& keys_;
  CellTexts cell_texts_;
  int browser_position_ = 1;
  int browser_maximum_ = 32767;  // the scroll bar's own maximum until the program sets one
  bool bar_chart_ = true;
};

}  // namespace orvante::presentation
