/*
 * Writes field captions, value cells and the two time-stamp lines to the View, keeping its own
 * copy of every cell text. It also decodes the frame in frame_buffer into a new history record and
 * widens the browser to the new record count.
 */
#include "presentation/app_state.h"

#include "decoding/beacon_decoder.h"
#include "decoding/field_catalogue.h"

namespace orvante::presentation {

using decoding::FieldCount;
using decoding::FieldIndex;

void AppState::FillCatalogue() {
  for (FieldIndex field = 0; field < FieldCount; ++field) {
    view_.SetFieldLabels(field, decoding::FieldCaption(field), decoding::UnitLabel(field));
  }
}

// Stores the text first and hands the View the stored copy, so cell_texts() holds exactly what the
// screen shows and the report copies the same texts.
void AppState::SetCell(FieldIndex field, std::string text) {
  auto& cell = cell_texts_[static_cast<std::size_t>(field)];
  cell = std::move(text);
  view_.SetCellText(field, cell);
}

void AppState::ClearCells() {
  for (FieldIndex field = 0; field < FieldCount; ++field)
    SetCell(field, {});
}

void AppState::ShowRecord(int position) {
  // The range check comes before SlotAt, so 0, negative positions and positions above
  // HistoryCapacity leave the cells and stamps as they were.
  if (position < 1 || position > decoding::FrameHistory::HistoryCapacity) return;
  const decoding::TelemetryRecord& record = history.SlotAt(position);
  for (FieldIndex field = 0; field < FieldCount; ++field) {
    SetCell(field, ValueText(field, record.Values[static_cast<std::size_t>(field)]));
  }
  view_.SetTimestampLines(ObcTimestampLine(record), RxTimestampLine(record));
}

void AppState::DecodeCurrentFrame() {
  const decoding::DecodeResult result =
      decoding::DecodeBeacon(frame_buffer, CurrentRxTimestamp, history);
  view_.SetAddressLine(result.address_line);
  // A frame that is not stored still updates the address line, but the browser maximum stays where
  // it was.
  if (!result.stored) {
    view_.SetStatus(kHistoryFull);
    return;
  }
  SetBrowserMaximum(result.count);
}

}  // namespace orvante::presentation
