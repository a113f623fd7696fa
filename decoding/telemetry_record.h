#pragma once

#include <array>
#include <string>

namespace orvante::decoding {

// Number of telemetry fields; a FieldIndex runs from 0 to FieldCount - 1.
inline constexpr int FieldCount = 137;

using FieldIndex = int;

struct TelemetryRecord {
  // Engineering values by FieldIndex. Fields 44, 82, 83 and 84 are never written.
  std::array<double, FieldCount> Values{};
  std::string RxTimestamp;
  std::string ObcTimestamp;
};

}  // namespace orvante::decoding
