#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decoding/telemetry_record.h"
#include "presentation/plot_series.h"

namespace orvante::web {

// Requests larger than these are refused before anything else is looked at.
inline constexpr std::size_t kMaxTargetBytes = 2048;  // the path and query
inline constexpr std::size_t kMaxHeaderBytes = 8192;  // every header line together
inline constexpr std::size_t kMaxHeaderCount = 64;
// The bytes a connection may send for one request, counted as they arrive: beyond them
// the request is refused before it is read to its end.
inline constexpr std::size_t kMaxRequestBytes = kMaxTargetBytes + kMaxHeaderBytes + 1024;
// The most points a series answer is decimated to, and the samples it gives undecimated.
inline constexpr int kMaxSeriesPoints = 100000;
// A series without "from" covers this many seconds before "to".
inline constexpr double kDefaultSeriesSeconds = 24 * 3600;

// What the server answers: the page, its script and style, the JSON of the station, and
// the stream of live changes.
enum class Resource { Page, Script, Style, Station, Latest, Series, Events };

// "/api/series?field=<caption or index>&from=<UTC>&to=<UTC>[&points=N]".
struct SeriesQuery {
  decoding::FieldIndex field = 0;
  presentation::TimeSpan span;
  std::optional<int> points;
};

// The parts of a request the rules look at.
struct RequestFacts {
  std::string_view method;
  std::string_view target;  // as sent: path and query
  std::size_t header_bytes = 0;
  std::size_t header_count = 0;
  std::uint64_t body_bytes = 0;
};

// Where a request goes: a resource (status 200), or the error status to answer and why.
struct Routed {
  int status = 200;
  std::string reason;
  Resource resource = Resource::Page;
  bool head = false;  // HEAD: the answer's head alone
  SeriesQuery series;
};

// Routes a request: only GET and HEAD (405), only the known paths (404), small requests
// (414, 431, 413 for a body), and for a series a good query (400). now (seconds since
// 1970, UTC) is the end of a series that names none.
Routed RouteRequest(const RequestFacts& request, double now);

// The parameters of a query, percent-decoded ("+" is a space); nullopt for a bad escape.
std::optional<std::vector<std::pair<std::string, std::string>>> ParseQuery(std::string_view query);

// A field by its index ("12") or its caption (exact first, then in any case).
std::optional<decoding::FieldIndex> FieldByName(std::string_view name);

// A UTC time: "yyyy-MM-dd", optionally followed (after "T" or a space) by "HH:mm",
// "HH:mm:ss" or "HH:mm:ss.fff", and optionally "Z"; as seconds since 1970.
std::optional<double> ParseUtc(std::string_view text);

// The reason phrase of a status the server answers with.
std::string_view StatusText(int status);

}  // namespace orvante::web
