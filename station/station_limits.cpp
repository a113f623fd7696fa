// The station's limits: the grid's marks, the chart's zones, and the live limit states with
// their list and events.
#include "archive/limit_events.h"
#include "station/station.h"

namespace orvante::station {

using decoding::FieldCount;
using decoding::FieldIndex;

void Station::SetLimits(presentation::Limits limits) {
  limits_monitor_.SetLimits(std::move(limits));
  UnmarkCells();
  // An empty history shows nothing the limits change.
  if (history_.Count() > 0) SelectField(SelectedField);
}

void Station::RestoreLimitEvents(const std::string& since) {
  if (!archive_ || !archive_->available()) return;
  try {
    archive_->Read([&](archive::Archive& archive) {
      limits_list_.Add(archive::ReadLimitEvents(archive, {since, "~"}));
      const auto states = archive::LimitStatesAt(archive, "~");
      fields_out_ = 0;
      for (FieldIndex field = 0; field < FieldCount; ++field) {
        const presentation::LimitState state = states[static_cast<std::size_t>(field)];
        limits_monitor_.RestoreState(field, state);
        fields_out_ += state != presentation::LimitState::Green;
      }
    });
  } catch (const archive::ArchiveError& error) {
    view_.SetStatus(std::string("Limit events not read from the archive: ") + error.what());
  }
}

std::string Station::ClearLimitsList() {
  limits_list_.ClearLeft();
  return intake::UtcStamp(clock_);
}

void Station::MarkCells(const decoding::TelemetryRecord& record) {
  const presentation::Limits& limits = limits_monitor_.limits();
  for (const FieldIndex field : limits.LimitedFields()) {
    const auto i = static_cast<std::size_t>(field);
    const double value = record.Values[i];
    view_.SetCellLimit(field, presentation::SeverityOf(limits.RangeOf(field, value)),
                       presentation::LimitsTooltip(limits, field, value));
    cell_marked_[i] = true;
  }
}

void Station::UnmarkCells() {
  for (FieldIndex field = 0; field < FieldCount; ++field) {
    bool& marked = cell_marked_[static_cast<std::size_t>(field)];
    if (!marked) continue;
    view_.SetCellLimit(field, presentation::Severity::Green, {});
    marked = false;
  }
}

void Station::CheckLiveLimits(const decoding::TelemetryRecord& record,
                              const std::string& rx_stamp) {
  limit_events_.clear();
  limits_monitor_.Check(record, rx_stamp, limit_events_);
  if (!limit_events_.empty()) {
    limits_list_.Add(limit_events_);
    for (const presentation::LimitEvent& event : limit_events_) {
      view_.TellLimitChanges(presentation::LimitEventText(event));
      fields_out_ += (event.new_state != presentation::LimitState::Green) -
                     (event.old_state != presentation::LimitState::Green);
    }
    last_road_->KeepLimitEvents(limit_events_);
  }
  // The list's values of the fields out of limits follow the newest record; with none out,
  // a frame costs no walk through the list.
  if (fields_out_ > 0) limits_list_.UpdateValues(record);
}

}  // namespace orvante::station
