/*
 * Decides how the web server answers a request from its method, target and sizes alone.
 * RouteRequest checks sizes (414, 431), the method (405), the body (413) and the shape of the
 * target (400), then looks the path up in kPaths (404). Only the series path reads its query,
 * through RouteSeries, which relies on ParseQuery, FieldByName and ParseUtc; a query on any other
 * path is ignored. The Routed result carries either status 200 with the resource, the HEAD flag
 * and the series query, or an error status and its reason, whose phrase StatusText gives.
 */
#include "web/http_rules.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "archive/stamp.h"
#include "decoding/field_catalogue.h"

namespace orvante::web {
namespace {

struct Path {
  std::string_view path;
  Resource resource;
};
// Paths are compared exactly, so "/Index.html" or "/api/series/" get 404.
constexpr Path kPaths[] = {
    {"/", Resource::Page},
    {"/index.html", Resource::Page},
    {"/page.js", Resource::Script},
    {"/page.css", Resource::Style},
    {"/api/station", Resource::Station},
    {"/api/latest", Resource::Latest},
    {"/api/series", Resource::Series},
    {"/api/events", Resource::Events},
};

// The resource keeps its default, Page, so a caller must look at the status before the resource.
Routed Refuse(int status, std::string reason) {
  Routed routed;
  routed.status = status;
  routed.reason = std::move(reason);
  return routed;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each %XY needs two hex digits of either case: "a%2Bb" gives "a+b", while "%4", "%zz" or a
// trailing "%" give nullopt. A decoded octet may take any value, including zero.
std::optional<std::string> PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexDigit(text[i + 1]);
      const int low = HexDigit(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Unknown and repeated keys are refused. "to" is settled before "from" because the default "from"
// is 24 hours before "to": with now = 100000 and neither given, the span is 13600 to 100000.
Routed RouteSeries(std::string_view query, double now) {
  const auto parameters = ParseQuery(query);
  if (!parameters) return Refuse(400, "bad percent escape in the query");
  std::optional<std::string> field, from, to, points;
  for (const auto& [key, value] : *parameters) {
    std::optional<std::string>* slot = key == "field"    ? &field
                                       : key == "from"   ? &from
                                       : key == "to"     ? &to
                                       : key == "points" ? &points
                                                         : nullptr;
    if (slot == nullptr) return Refuse(400, "unknown parameter: " + key);
    // A key given with an empty value, as in "field=", still counts as given.
    if (*slot) return Refuse(400, "parameter given twice: " + key);
    *slot = value;
  }
  Routed routed;
  routed.resource = Resource::Series;
  if (!field) return Refuse(400, "field is missing");
  const auto index = FieldByName(*field);
  if (!index) return Refuse(400, "unknown field: " + *field);
  routed.series.field = *index;
  routed.series.span.to = now;
  if (to) {
    const auto seconds = ParseUtc(*to);
    if (!seconds) return Refuse(400, "to is not a UTC time: " + *to);
    routed.series.span.to = *seconds;
  }
  routed.series.span.from = routed.series.span.to - kDefaultSeriesSeconds;
  if (from) {
    const auto seconds = ParseUtc(*from);
    if (!seconds) return Refuse(400, "from is not a UTC time: " + *from);
    routed.series.span.from = *seconds;
  }
  // A span where from equals to is accepted.
  if (routed.series.span.from > routed.series.span.to) return Refuse(400, "from is after to");
  if (points) {
    int n = 0;
    const char* end = points->data() + points->size();
    // from_chars takes no leading '+' or spaces, and the end check refuses "10x".
    const auto result = std::from_chars(points->data(), end, n);
    if (points->empty() || result.ec != std::errc() || result.ptr != end || n < 2 ||
        n > kMaxSeriesPoints) {
      return Refuse(400,
                    "points must be a whole number from 2 to " + std::to_string(kMaxSeriesPoints));
    }
    routed.series.points = n;
  }
  return routed;
}

}  // namespace

// The query is split on '&' before decoding, so an escaped %26 or %3D stays inside its key or
// value. Empty parts are skipped ("a=1&&b=2" gives two pairs), a part without '=' gets an empty
// value, and repeated keys are all kept, in order.
std::optional<std::vector<std::pair<std::string, std::string>>> ParseQuery(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> parameters;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view part = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (part.empty()) continue;
    const std::size_t eq = part.find('=');
    auto key = PercentDecode(part.substr(0, eq));
    auto value =
        PercentDecode(eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1));
    if (!key || !value) return std::nullopt;
    parameters.emplace_back(std::move(*key), std::move(*value));
  }
  return parameters;
}

// A name made only of digits is taken as an index; one out of range, or a negative one such as
// "-1", gives nullopt without trying captions. Otherwise an exact caption wins over one that
// matches only when case is ignored, and among those the lowest index wins.
std::optional<decoding::FieldIndex> FieldByName(std::string_view name) {
  if (name.empty()) return std::nullopt;
  int index = 0;
  const auto result = std::from_chars(name.data(), name.data() + name.size(), index);
  if (result.ec == std::errc() && result.ptr == name.data() + name.size()) {
    if (index >= 0 && index < decoding::FieldCount) return index;
    return std::nullopt;
  }
  for (decoding::FieldIndex field = 0; field < decoding::FieldCount; ++field) {
    if (decoding::FieldCaption(field) == name) return field;
  }
  for (decoding::FieldIndex field = 0; field < decoding::FieldCount; ++field) {
    if (EqualNoCase(decoding::FieldCaption(field), name)) return field;
  }
  return std::nullopt;
}

std::optional<double> ParseUtc(std::string_view text) {
  // A trailing 'Z' or 'z' is removed before archive::ParseTimeBound reads the rest.
  if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) text.remove_suffix(1);
  const auto stamp = archive::ParseTimeBound(text);
  if (!stamp) return std::nullopt;
  return presentation::StampSeconds(*stamp);
}

Routed RouteRequest(const RequestFacts& request, double now) {
  // The order of the checks picks the status when several fail: a long target with the method POST
  // gets 414, not 405.
  if (request.target.size() > kMaxTargetBytes) return Refuse(414, "the address is too long");
  if (request.header_bytes > kMaxHeaderBytes || request.header_count > kMaxHeaderCount) {
    return Refuse(431, "the request's headers are too large");
  }
  const bool head = request.method == "HEAD";
  if (request.method != "GET" && !head) {
    return Refuse(405, "only GET and HEAD are served");
  }
  // Any body is refused, even on GET.
  if (request.body_bytes > 0) return Refuse(413, "a request to this server has no body");
  if (request.target.empty() || request.target.front() != '/') {
    return Refuse(400, "the address is not a path");
  }
  const std::size_t question = request.target.find('?');
  // Only '?' splits the target, so a '#' stays in the path and "/#x" gets 404.
  const std::string_view path = request.target.substr(0, question);
  const std::string_view query =
      question == std::string_view::npos ? std::string_view() : request.target.substr(question + 1);
  const auto known = std::find_if(std::begin(kPaths), std::end(kPaths),
                                  [&](const Path& p) { return p.path == path; });
  if (known == std::end(kPaths)) return Refuse(404, "no such page");
  Routed routed;
  // RouteSeries may return a refusal; the resource and the HEAD flag are set over it in either
  // case, so a 400 comes back with resource Series.
  if (known->resource == Resource::Series) routed = RouteSeries(query, now);
  routed.resource = known->resource;
  routed.head = head;
  return routed;
}

// Statuses outside this list get the phrase "Error".
std::string_view StatusText(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Error";
  }
}

}  // namespace orvante::web
