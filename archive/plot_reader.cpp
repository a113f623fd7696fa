#include "archive/plot_reader.h"

#include <cmath>
#include <exception>
#include <optional>
#include <thread>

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

// The samples of one piece of a range, in reception order.
struct PlotSamples {
  std::vector<double> times;
  std::vector<std::vector<double>> values;  // [trace][reception]
};

// As Archive::ForEachDecodable reads them, and in its order.
constexpr const char* kReceptionsSql =
    "SELECT r.rx_time, f.octets FROM receptions r JOIN frames f ON f.id = r.frame_id "
    "WHERE r.rx_time >= ?1 AND r.rx_time < ?2 AND r.decodable ORDER BY r.rx_time, r.frame_id";

PlotSamples ReadPiece(Connection& connection, const TimeRange& range, const PlotFields& fields) {
  PlotSamples samples;
  samples.values.resize(fields.size());
  Statement each(connection, kReceptionsSql);
  each.Bind(1, range.from).Bind(2, range.to);
  decoding::FrameBuffer frame;
  presentation::StampReader stamps;
  while (each.Step()) {
    const std::span<const std::uint8_t> octets = each.Blob(1);
    if (octets.size() != decoding::BeaconLength) continue;
    const std::optional<double> time = stamps.Seconds(each.Text(0));
    if (!time) continue;
    fields.Store(octets, frame);
    samples.times.push_back(*time);
    for (std::size_t trace = 0; trace < fields.size(); ++trace)
      samples.values[trace].push_back(fields.Value(frame, trace));
  }
  return samples;
}

// A read transaction, rolled back when left by an exception.
class ReadTransaction {
 public:
  explicit ReadTransaction(Connection& connection) : connection_(connection) {
    connection_.Execute("BEGIN");
  }
  ~ReadTransaction() {
    if (open_) sqlite3_exec(connection_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

  void Commit() {
    connection_.Execute("COMMIT");
    open_ = false;
  }

 private:
  Connection& connection_;
  bool open_ = true;
};

// Receptions are only ever added, and every writer adds them to this total in the same
// transaction: two reads that see one total see the very same receptions.
std::int64_t DecodableTotal(Connection& connection) {
  return connection.QueryInteger("SELECT value FROM totals WHERE name = 'decodable_receptions'");
}

// The stamp halfway between the first and the last reception in range, where a read in two
// pieces splits it; nullopt when the range holds fewer than two distinct times.
std::optional<std::string> MiddleStamp(Connection& connection, const TimeRange& range) {
  const auto end = [&](const char* sql) -> std::optional<double> {
    Statement end_of(connection, sql);
    end_of.Bind(1, range.from).Bind(2, range.to);
    if (!end_of.Step()) return std::nullopt;
    return presentation::StampSeconds(end_of.Text(0));
  };
  const std::optional<double> first =
      end("SELECT rx_time FROM receptions WHERE rx_time >= ?1 AND rx_time < ?2 "
          "ORDER BY rx_time LIMIT 1");
  const std::optional<double> last =
      end("SELECT rx_time FROM receptions WHERE rx_time >= ?1 AND rx_time < ?2 "
          "ORDER BY rx_time DESC LIMIT 1");
  if (!first || !last) return std::nullopt;
  std::string middle = presentation::StampText((*first + *last) / 2);
  if (middle <= presentation::StampText(*first)) return std::nullopt;
  return middle;
}

// The range in two pieces split at its middle time, the later one read on a second thread
// over a second connection, and both joined in order: the one-connection read's samples in
// about half its time on two cores. The second connection counts only when it reads what
// the first does (see DecodableTotal); otherwise, or when it cannot be had, the first
// connection reads the later piece as well. Inside a transaction the caller opened, a
// second connection could not see what it wrote: one piece then.
std::vector<PlotSamples> ReadPieces(Archive& archive, const TimeRange& range,
                                    const PlotFields& fields) {
  Connection& connection = archive.connection();
  if (connection.InTransaction()) {
    std::vector<PlotSamples> whole;
    whole.push_back(ReadPiece(connection, range, fields));
    return whole;
  }
  ReadTransaction transaction(connection);
  const std::int64_t total = DecodableTotal(connection);
  const std::optional<std::string> middle = MiddleStamp(connection, range);
  std::vector<PlotSamples> pieces;
  if (!middle) {
    pieces.push_back(ReadPiece(connection, range, fields));
    transaction.Commit();
    return pieces;
  }
  const TimeRange earlier{range.from, *middle}, later{*middle, range.to};
  std::optional<PlotSamples> later_samples;
  {
    std::jthread helper([&] {
      try {
        Connection second(connection.path(), false);
        second.SetBusyTimeout(Archive::kBusyTimeoutMs);
        ReadTransaction second_transaction(second);
        if (DecodableTotal(second) == total) later_samples = ReadPiece(second, later, fields);
        second_transaction.Commit();
      } catch (const std::exception&) {
        later_samples.reset();  // read below, over the first connection
      }
    });
    pieces.push_back(ReadPiece(connection, earlier, fields));
  }
  pieces.push_back(later_samples ? std::move(*later_samples)
                                 : ReadPiece(connection, later, fields));
  transaction.Commit();
  return pieces;
}

}  // namespace

TimeRange TimeRangeOfSpan(const presentation::TimeSpan& span) {
  TimeRange range;
  // "0" comes after the empty stamp of an unknown time and before every kept one.
  range.from = span.from >= kFirstStampSeconds
                   ? presentation::StampText(std::ceil(span.from * 1000) / 1000)
                   : "0";
  if (span.to < kAfterLastStampSeconds - 1) {
    range.to = presentation::StampText((std::floor(span.to * 1000) + 1) / 1000);
  }
  return range;
}

std::int64_t NotDecodableInSpan(Archive& archive, const presentation::TimeSpan& span) {
  return span.to >= span.from ? archive.CountNotDecodable(TimeRangeOfSpan(span)) : 0;
}

presentation::PlotSeries ReadPlotSeries(Archive& archive,
                                        std::span<const decoding::FieldIndex> fields,
                                        const presentation::TimeSpan& span) {
  presentation::PlotSeries series;
  series.fields.assign(fields.begin(), fields.end());
  series.values.resize(fields.size());
  if (!(span.to >= span.from)) return series;
  const TimeRange range = TimeRangeOfSpan(span);
  const PlotFields plotted(fields);
  std::vector<PlotSamples> pieces = ReadPieces(archive, range, plotted);
  std::size_t count = 0;
  for (const PlotSamples& piece : pieces)
    count += piece.times.size();
  // Each vector once, at its final size.
  series.times.reserve(count);
  for (std::vector<double>& trace : series.values)
    trace.reserve(count);
  for (PlotSamples& piece : pieces) {
    series.times.insert(series.times.end(), piece.times.begin(), piece.times.end());
    for (std::size_t trace = 0; trace < fields.size(); ++trace) {
      series.values[trace].insert(series.values[trace].end(), piece.values[trace].begin(),
                                  piece.values[trace].end());
    }
    piece = {};
  }
  return series;
}

std::vector<decoding::TelemetryRecord> ReadRecordsAt(Archive& archive, double time) {
  std::vector<decoding::TelemetryRecord> records;
  decoding::FrameBuffer frame;
  archive.ForEachDecodable(
      TimeRangeOfSpan({time, time}),
      [&](std::string_view rx_time, std::span<const std::uint8_t> octets) {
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
  Statement each(archive.connection(),
                 "SELECT s.road, s.name, length(f.octets) FROM receptions r "
                 "JOIN frames f ON f.id = r.frame_id JOIN sources s ON s.id = r.source_id "
                 "WHERE r.rx_time >= ?1 AND r.rx_time < ?2 AND r.decodable "
                 "ORDER BY r.rx_time, r.frame_id");
  each.Bind(1, range.from).Bind(2, range.to);
  std::vector<std::string> sources;
  while (each.Step()) {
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
        sources.push_back(name);
    }
  }
  return sources;
}

std::optional<presentation::TimeSpan> DecodableSpan(Archive& archive) {
  const auto [first, last] = archive.DecodableTimeBounds();
  const auto from = presentation::StampSeconds(first), to = presentation::StampSeconds(last);
  if (!from || !to) return std::nullopt;
  return presentation::TimeSpan{*from, *to};
}

}  // namespace orvante::archive
