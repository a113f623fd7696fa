#pragma once

#include <optional>
#include <string>

#include "web/http_rules.h"
#include "web/page_source.h"

namespace orvante::web {

// /api/station: the report with its facts as numbers and texts; times as seconds since 1970
// (UTC) and null while unknown.
std::string StationJson(const StationStatus& status);

// /api/latest: {"record": null} before the first record; otherwise the receive time and,
// per field in field order, its index, caption, unit, number text, value (null when not a
// number) and limit state when the station checks limits.
std::string LatestJson(const std::optional<LatestRecord>& latest);

// /api/series: the field, the span, how many samples the archive gave and the points
// [time, value], decimated into the plot's min-max envelope when the query asks for fewer
// points than there are samples; a null value separates two passes.
std::string SeriesJson(const SeriesQuery& query, const FieldSamples& samples);

// The JSON of an error answer: {"error": reason}.
std::string ErrorJson(const std::string& reason);

}  // namespace orvante::web
