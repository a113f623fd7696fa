/*
 * Builds the JSON bodies of the web API from what a PageSource gave: the station report, the
 * newest record, a field's series, and error answers. Each public function makes its own
 * JsonWriter, opens one object, writes its members in a fixed order and returns the text with
 * Take. The helpers in the anonymous namespace write members into an object the caller has already
 * opened and leave it open. Absent optional values become null through IntegerMember, and NaN or
 * infinite numbers become null through JsonWriter::Number.
 */
#include "web/page_json.h"

#include "decoding/field_catalogue.h"
#include "presentation/plot_envelope.h"
#include "presentation/value_texts.h"
#include "web/json_writer.h"

namespace orvante::web {
namespace {

// Writes members into the caller's open object, so StationJson uses it once per server and once
// for all servers together. now is passed in rather than read here, so every age and rate in one
// report is measured from the same second.
void WriteCounters(JsonWriter& json, const station::StationCounters& counters, long long now) {
  json.Key("received").Unsigned(counters.received);
  json.Key("decoded").Unsigned(counters.decoded);
  json.Key("wrong_length").Unsigned(counters.wrong_length);
  json.Key("overlong").Unsigned(counters.overlong);
  json.Key("cut_off").Unsigned(counters.cut_off);
  json.Key("history_full").Unsigned(counters.history_full);
  json.Member("last_frame", counters.last_frame_stamp);
  json.IntegerMember("last_frame_time", counters.last_frame_second);
  json.Key("last_frame_age");
  // Example: now 1000 and a last frame at 970 give an age of 30; with no frame yet the age is
  // null.
  if (counters.last_frame_second) {
    json.Integer(now - *counters.last_frame_second);
  } else {
    json.Null();
  }
  // The rate is computed for the same now; a NaN or infinite rate goes out as null.
  json.Key("frames_per_minute").Number(counters.FramesPerMinute(now));
}

void WriteConnection(JsonWriter& json, const station::ConnectionFacts& connection) {
  json.Member("server", connection.server);
  json.IntegerMember("port", connection.port);
  json.Member("state", connection.state);
  json.IntegerMember("state_since", connection.state_since);
  json.Member("reconnect", connection.reconnect);
  json.Key("attempts").Integer(connection.attempts);
  json.IntegerMember("next_attempt", connection.next_attempt);
  json.Member("last_failure", connection.last_failure);
}

void WriteSharing(JsonWriter& json, const station::SharingFacts& sharing) {
  json.Key("sharing").BeginObject();
  json.Member("requested", sharing.requested);
  json.Member("on", sharing.on);
  json.Member("url", sharing.url);
  // One string is written per problem; with no problems the array is [].
  json.Key("problems").BeginArray();
  for (const std::string& problem : sharing.problems)
    json.String(problem);
  json.EndArray();
  // The count of waiting deliveries is published under the key "outbox".
  json.Key("outbox").Unsigned(sharing.waiting);
  json.Key("delivered_today").Unsigned(sharing.delivered_today);
  json.Key("delivered").Unsigned(sharing.delivered);
  json.Key("refused").Unsigned(sharing.refused);
  json.IntegerMember("next_retry", sharing.next_retry);
  json.Member("last_answer", sharing.last_answer);
  json.IntegerMember("last_delivery", sharing.last_delivery);
  json.Member("last_error", sharing.last_error);
  json.IntegerMember("last_error_time", sharing.last_error_time);
  json.Member("paused", sharing.paused);
  json.EndObject();
}

}  // namespace

std::string StationJson(const StationStatus& status) {
  JsonWriter json;
  json.BeginObject();
  json.Key("now").Integer(status.now);
  json.Key("servers").BeginArray();
  for (const ServerStatus& server : status.servers) {
    json.BeginObject();
    WriteConnection(json, server.connection);
    // Connection and counter members sit side by side in one server object, not in nested objects.
    WriteCounters(json, server.counters, status.now);
    json.EndObject();
  }
  json.EndArray();
  json.Key("frames").BeginObject();
  WriteCounters(json, status.counters, status.now);
  json.EndObject();
  json.Key("capture").BeginObject();
  json.Member("path", status.capture.path);
  json.IntegerMember("size", status.capture.size);
  json.Member("error", status.capture.error);
  json.EndObject();
  json.Key("archive").BeginObject();
  json.Member("path", status.archive.path);
  json.IntegerMember("size", status.archive.size);
  json.IntegerMember("frames", status.archive.receptions);
  json.Member("last_live_write", status.archive.last_live_write);
  json.Member("problem", status.archive.problem);
  json.EndObject();
  WriteSharing(json, status.sharing);
  json.Key("limits");
  // limits is null while no limits are checked, and an empty array when limits are checked and no
  // field is out of range.
  if (status.out_of_range) {
    json.BeginArray();
    for (const FieldOutOfRange& out : *status.out_of_range) {
      json.BeginObject();
      json.Key("field").Integer(out.field);
      json.Member("caption", decoding::FieldCaption(out.field));
      json.Member("state", presentation::LimitStateName(out.state));
      json.EndObject();
    }
    json.EndArray();
  } else {
    json.Null();
  }
  json.Key("report").BeginArray();
  for (const station::ReportSection& section : status.sections) {
    json.BeginObject();
    json.Member("title", section.title);
    json.Key("rows").BeginArray();
    for (const station::ReportRow& row : section.rows) {
      // Each report row goes out as a two-item array, [label, value].
      json.BeginArray().String(row.label).String(row.value).EndArray();
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  return json.Take();
}

std::string LatestJson(const std::optional<LatestRecord>& latest) {
  JsonWriter json;
  json.BeginObject();
  json.Key("record");
  // With no record this closes the outer object here and gives {"record":null}; the shared ending
  // below closes two objects instead.
  if (!latest) {
    json.Null();
    json.EndObject();
    return json.Take();
  }
  const decoding::TelemetryRecord& record = latest->record;
  json.BeginObject();
  json.Member("rx_time", record.RxTimestamp);
  json.Member("obc_time", record.ObcTimestamp);
  json.Key("fields").BeginArray();
  for (decoding::FieldIndex field = 0; field < decoding::FieldCount; ++field) {
    const double value = record.Values[static_cast<std::size_t>(field)];
    json.BeginObject();
    json.Key("index").Integer(field);
    json.Member("caption", decoding::FieldCaption(field));
    json.Member("unit", decoding::UnitLabel(field));
    json.Member("text", presentation::ValueText(field, value));
    json.Key("value").Number(value);
    // The state member is left out entirely, not written as null, while no limits are checked.
    if (latest->states) {
      json.Member("state",
                  presentation::LimitStateName((*latest->states)[static_cast<std::size_t>(field)]));
    }
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  // The first EndObject closes the record and this one closes the outer object.
  json.EndObject();
  return json.Take();
}

std::string SeriesJson(const SeriesQuery& query, const FieldSamples& samples) {
  JsonWriter json;
  json.BeginObject();
  json.Key("field").Integer(query.field);
  json.Member("caption", decoding::FieldCaption(query.field));
  json.Member("unit", decoding::UnitLabel(query.field));
  json.Member("from", presentation::StampText(query.span.from));
  json.Member("to", presentation::StampText(query.span.to));
  json.Key("samples").Unsigned(samples.times.size());
  // problem is written only when the archive read reported one; samples still gives whatever count
  // came back.
  if (!samples.problem.empty()) json.Member("problem", samples.problem);
  // most is the query's point count, or kMaxSeriesPoints when the query names none.
  const std::size_t most = static_cast<std::size_t>(query.points.value_or(kMaxSeriesPoints));
  const bool decimate = samples.times.size() > most;
  json.Member("decimated", decimate);
  json.Key("points").BeginArray();
  const auto write = [&](double time, double value) {
    json.BeginArray().Number(time).Number(value).EndArray();
  };
  if (decimate) {
    // Up to four points a column (first, lowest, highest, last).
    const int columns = std::max(1, static_cast<int>(most / 4));
    const auto starts =
        presentation::SegmentStarts(samples.times, presentation::GapThreshold(samples.times));
    for (const presentation::PlotPoint& point :
         presentation::EnvelopePoints(samples.times, samples.values, starts, query.span, columns)) {
      write(point.time, point.value);
    }
  } else {
    const auto starts =
        presentation::SegmentStarts(samples.times, presentation::GapThreshold(samples.times));
    // next_start begins at 1, so the first entry of starts never writes a break. Each later entry
    // equal to i writes [times[i-1], null] before sample i. Example: starts {0, 3} and five
    // samples give s0, s1, s2, [t2, null], s3, s4.
    std::size_t next_start = 1;
    for (std::size_t i = 0; i < samples.times.size(); ++i) {
      if (next_start < starts.size() && starts[next_start] == i) {
        // A pass begins: the line is not drawn across the gap before it.
        write(samples.times[i - 1], std::numeric_limits<double>::quiet_NaN());
        ++next_start;
      }
      write(samples.times[i], samples.values[i]);
    }
  }
  json.EndArray();
  json.EndObject();
  return json.Take();
}

std::string ErrorJson(const std::string& reason) {
  JsonWriter json;
  // The reason is escaped like any string, so quotes or control bytes in it still leave a
  // well-formed body.
  json.BeginObject().Member("error", reason).EndObject();
  return json.Take();
}

}  // namespace orvante::web
