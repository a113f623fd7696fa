#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/configuration.h"

namespace orvante::sharing {

inline constexpr std::string_view kDefaultSidsUrl = "https://db.satnogs.org/api/telemetry/";

// Where live frames are shared and what each report says about the station.
struct SharingSettings {
  std::string url;
  std::string callsign;
  double latitude = 0.0;   // degrees, north positive
  double longitude = 0.0;  // degrees, east positive
  std::int64_t norad_id = 0;
};

// The verdict on the frame-sharing keys of "conf.ini".
struct SharingCheck {
  // SIDS=YES was written.
  bool requested = false;
  // Set when sharing was requested and every key is good.
  std::optional<SharingSettings> settings;
  // One text per missing or malformed key, starting with the key's name.
  std::vector<std::string> problems;
};

// Sharing is on only with SIDS=YES; then CALLSIGN, LATITUDE, LONGITUDE and NORAD_ID must be
// present and well formed, and SIDS_URL, when given, an http or https address.
SharingCheck CheckSharing(const settings::SharingKeys& keys);

// The status line text of a request that cannot be served: every problem, or "" when
// sharing is off or fine.
std::string SharingProblemText(const SharingCheck& check);

}  // namespace orvante::sharing
