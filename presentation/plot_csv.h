#pragma once

#include <span>
#include <string>

#include "decoding/telemetry_record.h"
#include "presentation/plot_series.h"

namespace orvante::presentation {

// "time;" and each trace's caption with its unit ("Battery voltage (V)"), each followed by
// ";", then CR LF.
std::string PlotCsvHeaderLine(std::span<const decoding::FieldIndex> fields);

// The header and one line per reception of the visible span, oldest first: the kept receive
// stamp and each trace's value in the number text of the full CSV export, each followed by
// ";", then CR LF.
std::string PlotCsvContent(const PlotSeries& series, const TimeSpan& visible);

}  // namespace orvante::presentation
