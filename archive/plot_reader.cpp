/*
 * Turns a span of seconds into the archive's range of stamp texts, and reads the receptions in it
 * for plotting. PlotFields finds where each plotted field lies in the beacon layout, so
 * ReadSamples copies only those octets into one reused frame buffer before decoding each value.
 * ReadRecordsAt decodes whole frames at one millisecond. ReceptionSourcesAt labels the same
 * receptions, row for row. A span whose end precedes its start, or holds a NaN, reads as empty.
 */
#include "archive/plot_reader.h"

#include <cmath>
#include <optional>

#include "decoding/beacon_decoder.h"
#include "decoding/beacon_layout.h"
#include "decoding/conversions.h"
#include "decoding/frame_readers.h"

namespace orvante::archive {
namespace {

// 0000-01-01 and 10000-01-01 00:00:00 UTC.
constexpr double kFirstStampSeconds = -62167219200.0;
constexpr double kAfterLastStampSeconds = 253402300800.0;

// The plotted fields and the octets their values are read from: a reception's other octets
// are never copied.
class PlotFields {
 public:
  // Each layout entry of a field becomes one run, in the order of fields; a field with several
  // entries adds several runs.
  explicit PlotFields(std::span<const decoding::FieldIndex> fields)
      : fields_(fields.begin(), fields.end()) {
    for (const decoding::FieldIndex field : fields_) {
      for (const decoding::beacon_layout::FieldLayout& layout :
           decoding::beacon_layout::kBeaconLayout) {
        if (layout.field != field) continue;
        runs_.push_back({static_cast<std::size_t>(layout.position),
                         static_cast<std::size_t>(decoding::beacon_layout::Width(layout.reader))});
      }
    }
  }

  std::size_t size() const { return fields_.size(); }

  // Stores the octets of a 272-octet frame that the fields read; the rest of frame is left.
  void Store(std::span<const std::uint8_t> octets, decoding::FrameBuffer& frame) const {
    // Runs are 1-based, so position 1 is subspan index 0. Octets left from an earlier reception
    // stay in the frame, but every octet a field decodes is overwritten here first.
    for (const Run& run : runs_)
      frame.StoreRun(octets.subspan(run.first - 1, run.count), static_cast<int>(run.first));
  }

  double Value(const decoding::FrameBuffer& frame, std::size_t trace) const {
    return decoding::DecodeValue(frame, fields_[trace]);
  }

 private:
  struct Run {
    std::size_t first;  // 1-based
    std::size_t count;
  };
  std::vector<decoding::FieldIndex> fields_;
  std::vector<Run> runs_;
};

// As Archive::ForEachDecodable reads them, and in its order.
constexpr const char* kReceptionsSql =
    "SELECT r.rx_time, f.octets FROM receptions r JOIN frames f ON f.id = r.frame_id "
    "WHERE r.rx_time >= ?1 AND r.rx_time < ?2 AND r.decodable ORDER BY r.rx_time, r.frame_id";

// Appends the samples in range to series, in reception order. One statement, so one read
// transaction: the receptions of one moment of the archive.
void ReadSamples(Connection& connection, const TimeRange& range, const PlotFields& fields,
                 presentation::PlotSeries& series) {
  Statement each(connection, kReceptionsSql);
  each.Bind(1, range.from).Bind(2, range.to);
  decoding::FrameBuffer frame;
  presentation::StampReader stamps;
  while (each.Step()) {
    const std::span<const std::uint8_t> octets = each.Blob(1);
    // Frames of another length are skipped here and counted by NotDecodableInSpan instead. A stamp
    // that does not parse is also skipped, so times and every trace keep one length.
    if (octets.size() != decoding::BeaconLength) continue;
    const std::optional<double> time = stamps.Seconds(each.Text(0));
    if (!time) continue;
    fields.Store(octets, frame);
    series.times.push_back(*time);
    for (std::size_t trace = 0; trace < fields.size(); ++trace)
      series.values[trace].push_back(fields.Value(frame, trace));
  }
}

}  // namespace

TimeRange TimeRangeOfSpan(const presentation::TimeSpan& span) {
  TimeRange range;
  // "0" comes after the empty stamp of an unknown time and before every kept one.
  range.from = span.from >= kFirstStampSeconds
                   ? presentation::StampText(std::ceil(span.from * 1000) / 1000)
                   : "0";
  // floor plus one millisecond gives an exclusive end: a to of 12.3456 s gives 12.346, so 12.345
  // is still in. Within a second of the last stamp the end stays at TimeRange's default, which
  // leaves the range open there.
  if (span.to < kAfterLastStampSeconds - 1) {
    range.to = presentation::StampText((std::floor(span.to * 1000) + 1) / 1000);
  }
  return range;
}

std::int64_t NotDecodableInSpan(Archive& archive, const presentation::TimeSpan& span) {
  // A NaN end fails the comparison too, so it counts 0.
  return span.to >= span.from ? archive.CountNotDecodable(TimeRangeOfSpan(span)) : 0;
}

presentation::PlotSeries ReadPlotSeries(Archive& archive,
                                        std::span<const decoding::FieldIndex> fields,
                                        const presentation::TimeSpan& span) {
  presentation::PlotSeries series;
  series.fields.assign(fields.begin(), fields.end());
  series.values.resize(fields.size());
  // The series still has one empty trace per field, so callers can index values by field.
  if (!(span.to >= span.from)) return series;
  ReadSamples(archive.connection(), TimeRangeOfSpan(span), PlotFields(fields), series);
  // Counting first would cost another pass over the range: the vectors give back what
  // their growth left unused instead.
  series.times.shrink_to_fit();
  for (std::vector<double>& trace : series.values)
    trace.shrink_to_fit();
  return series;
}

std::vector<decoding::TelemetryRecord> ReadRecordsAt(Archive& archive, double time) {
  std::vector<decoding::TelemetryRecord> records;
  decoding::FrameBuffer frame;
  archive.ForEachDecodable(
      TimeRangeOfSpan({time, time}),
      [&](std::string_view rx_time, std::span<const std::uint8_t> octets) {
        // The whole frame is stored from position 1, so every value and the on-board time come
        // from this reception.
        frame.StoreRun(octets, 1);
        // As DecodeBeacon fills a record of the history.
        decoding::TelemetryRecord& record = records.emplace_back();
        record.RxTimestamp.assign(rx_time);
        record.ObcTimestamp = decoding::DateTimeText(
            decoding::EpochSecondsToDateTime(decoding::FrameUInt32(frame, 165)));
        decoding::DecodeValues(frame, record);
      });
  return records;
}

std::vector<std::string> ReceptionSourcesAt(Archive& archive, double time) {
  const TimeRange range = TimeRangeOfSpan({time, time});
  // Ordered by rx_time and frame_id as kReceptionsSql is, so entry i belongs to the same reception
  // as ReadRecordsAt's record i.
  Statement each(archive.connection(),
                 "SELECT s.road, s.name, length(f.octets) FROM receptions r "
                 "JOIN frames f ON f.id = r.frame_id JOIN sources s ON s.id = r.source_id "
                 "WHERE r.rx_time >= ?1 AND r.rx_time < ?2 AND r.decodable "
                 "ORDER BY r.rx_time, r.frame_id");
  each.Bind(1, range.from).Bind(2, range.to);
  std::vector<std::string> sources;
  while (each.Step()) {
    // The length comes from SQL, so the octets are never read; other lengths are skipped as
    // ReadSamples skips them.
    if (each.Integer(2) != static_cast<std::int64_t>(decoding::BeaconLength)) continue;
    const std::string name(each.Text(1));
    switch (static_cast<Road>(each.Integer(0))) {
      case Road::Live:
        sources.push_back("live from " + name);
        break;
      case Road::KissImport:
        sources.push_back("KISS file " + name);
        break;
      case Road::SatnogsImport:
        sources.push_back("SatNOGS CSV " + name);
        break;
      case Road::Batch:
        sources.push_back("loaded from " + name);
        break;
      case Road::SatnogsDb:
        sources.push_back("SatNOGS database, observer " + name);
        break;
      default:
        // A road number with no case here shows the bare source name.
        sources.push_back(name);
    }
  }
  return sources;
}

std::optional<presentation::TimeSpan> DecodableSpan(Archive& archive) {
  const auto [first, last] = archive.DecodableTimeBounds();
  const auto from = presentation::StampSeconds(first), to = presentation::StampSeconds(last);
  // An empty or unparsable stamp at either end gives nullopt.
  if (!from || !to) return std::nullopt;
  return presentation::TimeSpan{*from, *to};
}

}  // namespace orvante::archive
