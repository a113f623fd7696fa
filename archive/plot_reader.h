#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "archive/archive.h"
#include "decoding/telemetry_record.h"
#include "presentation/plot_series.h"

namespace orvante::archive {

// The archive's range of the receptions in span, both ends included, to the millisecond.
// A span reaching beyond the years 0000 to 9999 is open on that side (it never takes in
// the receptions of unknown time).
TimeRange TimeRangeOfSpan(const presentation::TimeSpan& span);

struct PlotRead {
  presentation::PlotSeries series;
  // Receptions in the range of frames of another length than 272 octets: skipped.
  std::int64_t not_decodable = 0;
};

// The values of fields in every reception of a decodable frame in span, oldest first,
// decoded on read: 8 octets per reception for its time and 8 per value.
PlotRead ReadPlotSeries(Archive& archive, std::span<const decoding::FieldIndex> fields,
                        const presentation::TimeSpan& span);

// The first and last receive time of a decodable frame in the archive; nullopt for none.
std::optional<presentation::TimeSpan> DecodableSpan(Archive& archive);

}  // namespace orvante::archive
