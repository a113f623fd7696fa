#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/stamp.h"

namespace orvante::fetch {

inline constexpr std::string_view kDefaultDbUrl = "https://db.satnogs.org/api/";

// One telemetry record of the database as it came: timestamp "yyyy-MM-ddTHH:mm:ss[.f...]Z",
// the frame in hexadecimal, and the observer (the receiving station's name).
struct DbRecord {
  std::string timestamp;
  std::string frame_hex;
  std::string observer;
};

// One answer of the database to a page request, as the HTTP adapter received and parsed it.
struct DbAnswer {
  // No HTTP answer came (refused, reset, closed mid-answer): transport_text says what.
  bool transport_failed = false;
  std::string transport_text;
  int status = 0;
  std::string link_header;  // the Link header, empty without one
  std::string retry_after;  // the Retry-After header, empty without one
  std::string detail;       // "detail" of an error body, empty without one
  // The records of the page; the body is either a list of records or an object with
  // "results" and "next".
  std::vector<DbRecord> records;
  bool body_readable = true;             // false when a 200 answer's body was no such JSON
  std::optional<std::string> body_next;  // "next" of the object form when it names a page
};

// <base_url>telemetry/?satellite=<norad_id>&start=<from>&end=<to>, the bounds in the
// database's ISO form (yyyy-MM-ddTHH:mm:ss.fffZ); an open bound is left out. base_url ends
// in "/" (one is added when it does not).
std::string TelemetryUrl(std::string_view base_url, std::string_view norad_id,
                         const archive::TimeRange& range);

// The URL of the link with rel="next" (quoted or not) of a Link header; nullopt without one.
std::optional<std::string> NextFromLinkHeader(std::string_view link_header);

// N of "Request was throttled. Expected available in N seconds." (N may have a fraction,
// rounded up); nullopt when the text does not say.
std::optional<int> ThrottleSeconds(std::string_view detail);

// The octets of a frame written in hexadecimal (either case, an even count of digits);
// nullopt for anything else.
std::optional<std::vector<std::uint8_t>> HexOctets(std::string_view hex);

// The kept receive-time form (archive/stamp.h) of a record's timestamp, milliseconds
// truncated; the empty text (unknown time) for any other form.
std::string KeptStamp(std::string_view timestamp);

// True for an https URL, or an http URL of the loopback host (127.0.0.1, [::1] or
// localhost) for tests: the only places the token is sent to.
bool TokenMayGoTo(std::string_view url);

// Scheme, host and port of a URL ("https://db.example.org:443"), lower-cased; empty when
// the URL has no scheme.
std::string OriginOf(std::string_view url);

}  // namespace orvante::fetch
