/*
 * Implements the station's display steps: decoded frames go into history_, the browser's range
 * follows the history's count, and each record shown writes its value cells, limit marks and
 * time-stamp lines through view_. Selecting a field recolours the cells, may reset the browser
 * maximum, refreshes the browser and redraws a one-field or three-field chart built from the whole
 * history. ClearHistory runs the import preparation and then selects the current field again, so
 * the empty state is drawn. records_held_ stops records from being written to the grid while a
 * restore fills the history.
 */
#include "station/station.h"

#include "decoding/beacon_decoder.h"
#include "decoding/field_catalogue.h"
#include "presentation/browser.h"
#include "presentation/chart_model.h"

namespace orvante::station {

using decoding::FieldCount;
using decoding::FieldIndex;

Station::Station(presentation::View& view, presentation::KeyState& keys,
                 presentation::EventPump& pump, intake::Clock& clock)
    : view_(view),
      keys_(keys),
      pump_(pump),
      clock_(clock),
      browser_maximum_(presentation::kInitialBrowserMaximum),
      live_(clock),
      serial_(clock) {
  // Deferred live redraws call back into this station; copying is deleted, so the captured this
  // stays the station's own.
  view_.SetLiveRedraw([this] { DrawLiveState(); });
  // Both roads hand their frames to the same sharing_ object.
  live_.SetSharing(&sharing_);
  serial_.SetSharing(&sharing_);
}

void Station::FillCatalogue() {
  for (FieldIndex field = 0; field < FieldCount; ++field) {
    view_.SetFieldLabels(field, decoding::FieldCaption(field), decoding::UnitLabel(field));
  }
}

void Station::SetCell(FieldIndex field, std::string text) {
  // The text is kept so that cell_texts() and the report copy exactly what the view shows.
  auto& cell = cell_texts_[static_cast<std::size_t>(field)];
  cell = std::move(text);
  view_.SetCellText(field, cell);
}

void Station::ClearCells() {
  for (FieldIndex field = 0; field < FieldCount; ++field)
    SetCell(field, {});
  UnmarkCells();
}

void Station::ShowRecord(int position) {
  // Positions count from 1, so 0 and any position above capacity change nothing.
  if (position < 1 || position > decoding::FrameHistory::HistoryCapacity) return;
  const decoding::TelemetryRecord& record = history_.SlotAt(position);
  for (FieldIndex field = 0; field < FieldCount; ++field) {
    SetCell(field, presentation::ValueText(field, record.Values[static_cast<std::size_t>(field)]));
  }
  MarkCells(record);
  view_.SetTimestampLines(presentation::ObcTimestampLine(record),
                          presentation::RxTimestampLine(record));
}

void Station::DecodeCurrentFrame() {
  const decoding::DecodeResult result =
      decoding::DecodeBeacon(frame_buffer_, CurrentRxTimestamp, history_);
  view_.ShowFrameAddress(result.address_line);
  // A frame that was not stored is counted, and TellBeyondHistory reports the total at the end of
  // the file.
  if (!result.stored) {
    ++beyond_history_;
    view_.ShowFrameStatus(kHistoryFull);
    return;
  }
  SetBrowserMaximum(result.count);
}

void Station::RefreshBrowser() {
  view_.SetCounter(presentation::CounterText(browser_position_, browser_maximum_));
  // With a maximum of 0 there is no record to show.
  if (browser_maximum_ > 0 && !records_held_) ShowRecord(browser_position_);
}

void Station::SetBrowserMaximum(int maximum) {
  browser_maximum_ = maximum;
  // For example, position 5 under a new maximum of 3 becomes 3, so the browser is refreshed; an
  // unchanged position only updates the range.
  const int position = presentation::PositionUnderMaximum(browser_position_, maximum);
  const bool moved = position != browser_position_;
  browser_position_ = position;
  view_.SetBrowserRange(browser_position_, browser_maximum_);
  if (moved) RefreshBrowser();
}

void Station::MoveBrowser(int position) {
  browser_position_ = presentation::MovedPosition(position, browser_maximum_);
  RefreshBrowser();
}

void Station::SelectField(FieldIndex field) {
  SelectedField = field;
  view_.SetChartTitle(presentation::ChartTitle(field));

  for (FieldIndex i = 0; i < FieldCount; ++i) {
    if (i == field) {
      view_.SetCellBackground(i, presentation::kHighlight);
    } else {
      view_.SetCellBackground(i, presentation::kWhite);
      view_.SetOptionSelected(i, false);
    }
  }

  // Some fields also reset the browser maximum to the history's count before the refresh.
  if (presentation::SelectionSetsMaximum(field)) SetBrowserMaximum(history_.Count());
  RefreshBrowser();

  if (!keys_.GroupChartRequested()) {
    DrawFieldChart(field);
    return;
  }
  // A field with no group start draws no chart while a group chart is requested.
  if (const auto start = presentation::GroupStart(field)) {
    DrawGroupChart(*start, *start + 1, *start + 2);
  }
}

void Station::DrawChart(std::initializer_list<FieldIndex> fields) {
  presentation::ChartModel chart = presentation::BuildChartModel(history_, fields, bar_chart_);
  // Limit bands are drawn only on a one-field chart.
  if (fields.size() == 1)
    chart.limit_bands = presentation::LimitBands(limits().Of(*fields.begin()));
  view_.ShowChart(std::move(chart));
  // An empty history has no first record to show.
  if (history_.Count() > 0 && !records_held_) ShowRecord(1);
}

void Station::DrawFieldChart(FieldIndex field) {
  DrawChart({field});
}

void Station::DrawGroupChart(FieldIndex a, FieldIndex b, FieldIndex c) {
  DrawChart({a, b, c});
}

void Station::ClearHistory() {
  FillCatalogue();
  ClearCells();
  history_.ResetHistory();
  view_.ClearDump();
  SetBrowserMaximum(0);
  SelectField(SelectedField);
}

namespace {

// 99000 -> "99,000".
std::string GroupedThousands(std::int64_t number) {
  std::string digits = std::to_string(number);
  // Commas are inserted from the right so earlier indexes stay valid: "1234567" has size 7, so a
  // comma goes in at 4, then at 1, giving "1,234,567".
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), 1, ',');
  return digits;
}

}  // namespace

void Station::TellBeyondHistory() {
  // Nothing is said when no frame overran the history, or when no archive is available to hold
  // them.
  if (beyond_history_ == 0 || !archive_ || !archive_->available()) return;
  view_.SetStatus(std::string(kHistoryFull) + "; " + GroupedThousands(beyond_history_) +
                  (beyond_history_ == 1 ? " more frame is" : " more frames are") +
                  " in the archive");
}

void Station::SetBarChart(bool checked) {
  bar_chart_ = checked;
  DrawFieldChart(SelectedField);
}

}  // namespace orvante::station
