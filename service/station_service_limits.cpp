// The service's limits: the limits file, and the live records' limit state changes in the log
// and the archive.
#include "archive/archive_error.h"
#include "archive/limit_events.h"
#include "service/station_service.h"
#include "settings/startup_limits.h"

namespace orvante::service {

void StationService::LoadLimits() {
  if (paths_.configuration_folder.empty()) return;
  // A file LIMITS_FILE names must be there. A missing limits.ini beside conf.ini sets no
  // limits; unlike the window the service writes none, as its folder of conf.ini is often
  // not its own to write.
  const settings::LimitsInForce limits =
      configuration_.limits_file
          ? settings::LoadStartupLimits(configuration_.limits_file, paths_.configuration_folder)
          : settings::ReadLimits(settings::LimitsPath(std::nullopt, paths_.configuration_folder));
  for (const std::string& problem : limits.problems)
    log_.Warning(problem);
  limits_monitor_.SetLimits(presentation::Limits(limits.table));
  const std::size_t limited = limits_monitor_.limits().LimitedFields().size();
  if (limited == 0) return;
  log_.Info("limits from " + limits.path + ": " + std::to_string(limited) +
            (limited == 1 ? " field has limits" : " fields have limits"));
  // A restart goes on from the states the archive's limit events left, so a field that
  // stayed out of its limits raises no second event.
  if (!archive_ || !archive_->available()) return;
  try {
    archive_->Read([this](archive::Archive& archive) {
      const auto states = archive::LimitStatesAt(archive, "~");
      for (decoding::FieldIndex field = 0; field < decoding::FieldCount; ++field)
        limits_monitor_.RestoreState(field, states[static_cast<std::size_t>(field)]);
    });
  } catch (const archive::ArchiveError& error) {
    log_.Warning(std::string("limit states not read from the archive: ") + error.what());
  }
}

void StationService::CheckLimits(ServerLink& link, const decoding::TelemetryRecord& record,
                                 const std::string& rx_stamp) {
  limit_events_.clear();
  limits_monitor_.Check(record, rx_stamp, limit_events_);
  if (limit_events_.empty()) return;
  for (const presentation::LimitEvent& event : limit_events_) {
    const std::string text = link.name() + ": " + presentation::LimitEventText(event) + ", was " +
                             std::string(presentation::LimitStateName(event.old_state)) +
                             ", received " + event.time;
    switch (presentation::SeverityOf(event.new_state)) {
      case presentation::Severity::Red:
        log_.Warning(text);
        break;
      case presentation::Severity::Yellow:
        log_.Notice(text);
        break;
      case presentation::Severity::Green:
        log_.Info(text);
        break;
    }
  }
  // Archived with the frame, in its transaction.
  link.road().KeepLimitEvents(limit_events_);
}

}  // namespace orvante::service
