#pragma once

#include <string>
#include <string_view>

#include "sharing/settings.h"

namespace orvante::sharing {

// The body of one frame report, application/x-www-form-urlencoded, fields in this order:
// noradID, source, timestamp, frame, locator=longLat, longitude, latitude, version.
// rx_stamp is the 23-character UTC stamp "yyyy-MM-dd HH:nn:ss.fff"; octets is the AX.25
// frame without KISS framing.
std::string SharingForm(const SharingSettings& settings, std::string_view rx_stamp,
                        std::string_view octets, std::string_view version);

// "yyyy-MM-dd HH:nn:ss.fff" -> "yyyy-MM-ddTHH:nn:ss.fffZ".
std::string IsoTimestamp(std::string_view rx_stamp);

// Unsigned degrees with four decimals and the hemisphere letter: 11.582, 'E', 'W' ->
// "11.5820E"; -33.9 -> "33.9000S" with 'N', 'S'.
std::string HemisphereDegrees(double degrees, char positive, char negative);

// Letters, digits and "*-._" stay, a blank becomes "+", every other octet "%XX".
std::string FormEncode(std::string_view text);

}  // namespace orvante::sharing
