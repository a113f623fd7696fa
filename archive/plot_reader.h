#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "decoding/telemetry_record.h"
#include "presentation/plot_series.h"

namespace orvante::archive {

// The archive's range of the receptions in span, both ends included, to the millisecond.
// A span reaching beyond the years 0000 to 9999 is open on that side (it never takes in
// the receptions of unknown time).
TimeRange TimeRangeOfSpan(const presentation::TimeSpan& span);

// The values of fields in every reception of a decodable frame in span, oldest first,
// decoded on read: 8 octets per reception for its time and 8 per value. Receptions of
// frames of another length than 272 octets are skipped (NotDecodableInSpan counts them).
presentation::PlotSeries ReadPlotSeries(Archive& archive,
                                        std::span<const decoding::FieldIndex> fields,
                                        const presentation::TimeSpan& span);

// The receptions in span of frames of another length than 272 octets, which a plot skips:
// a pass over the range of its own, to be asked once the plot is drawn.
std::int64_t NotDecodableInSpan(Archive& archive, const presentation::TimeSpan& span);

// The records of the receptions at time (to the millisecond) of a sample a plot shows: the
// 137 values, the receive stamp and the on-board time. Several when the archive holds
// several frames received at that time; none when it holds none.
std::vector<decoding::TelemetryRecord> ReadRecordsAt(Archive& archive, double time);

// Where each of those receptions came from, in the same order: "live from <server:port>",
// "KISS file <path>", "SatNOGS CSV <path>", "loaded from <path>" or "SatNOGS database,
// observer <name>".
std::vector<std::string> ReceptionSourcesAt(Archive& archive, double time);

// The first and last receive time of a decodable frame in the archive; nullopt for none.
std::optional<presentation::TimeSpan> DecodableSpan(Archive& archive);

}  // namespace orvante::archive
