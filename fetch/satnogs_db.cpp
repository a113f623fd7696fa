/*
 * Text helpers for the SatNOGS DB fetch, with no network: building the first telemetry URL for a
 * range, finding the rel="next" target in a Link header, reading a throttle's wait from its detail
 * message, turning frame hex into octets and database times into kept stamps, and deciding from a
 * URL's origin whether the token may go there. The parsers give nullopt, an empty string or false
 * on input they cannot read.
 */
#include "fetch/satnogs_db.h"

#include <cmath>

namespace orvante::fetch {
namespace {

// ASCII only, so the result does not depend on the C locale.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    c = Lower(c);
  return lower;
}

// Only blanks and tabs are trimmed; text of nothing but those gives an empty view.
std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A kept stamp "yyyy-MM-dd HH:mm:ss.fff" as the database writes times.
std::string DbTime(const std::string& kept) {
  std::string text = kept;
  // Only a full kept stamp has its blank turned into T: "2024-03-01 00:00:00.000" becomes
  // "2024-03-01T00:00:00.000Z".
  if (text.size() == archive::kStampLength) text[10] = 'T';
  return text + "Z";
}

}  // namespace

std::string TelemetryUrl(std::string_view base_url, std::string_view norad_id,
                         const archive::TimeRange& range) {
  std::string url(base_url);
  // A base with or without a trailing slash gives the same URL.
  if (url.empty() || url.back() != '/') url += '/';
  url += "telemetry/?satellite=";
  url += norad_id;
  // An empty from leaves start out; end is added only for a full-length stamp.
  if (!range.from.empty()) url += "&start=" + DbTime(range.from);
  if (range.to.size() == archive::kStampLength) url += "&end=" + DbTime(range.to);
  return url;
}

std::optional<std::string> NextFromLinkHeader(std::string_view link_header) {
  std::size_t start = 0;
  while (start < link_header.size()) {
    const std::size_t open = link_header.find('<', start);
    if (open == std::string_view::npos) break;
    const std::size_t close = link_header.find('>', open);
    if (close == std::string_view::npos) break;
    // The parameters run to the next link, which starts with "<" after a comma.
    std::size_t end = link_header.find('<', close);
    if (end == std::string_view::npos) end = link_header.size();
    std::string_view parameters = link_header.substr(close + 1, end - close - 1);
    std::size_t from = 0;
    // "<=" lets the piece after the last separator be read; an empty piece has no "=" and is
    // passed over.
    while (from <= parameters.size()) {
      std::size_t semicolon = parameters.find_first_of(";,", from);
      if (semicolon == std::string_view::npos) semicolon = parameters.size();
      const std::string_view parameter = Trim(parameters.substr(from, semicolon - from));
      const auto equals = parameter.find('=');
      if (equals != std::string_view::npos &&
          LowerCase(Trim(parameter.substr(0, equals))) == "rel") {
        std::string_view value = Trim(parameter.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
          value = value.substr(1, value.size() - 2);
        }
        // rel may name several relations separated by blanks.
        std::size_t word = 0;
        while (word < value.size()) {
          std::size_t blank = value.find(' ', word);
          if (blank == std::string_view::npos) blank = value.size();
          // Relation names compare case-insensitively, so rel="NEXT" matches too.
          if (LowerCase(value.substr(word, blank - word)) == "next") {
            return std::string(link_header.substr(open + 1, close - open - 1));
          }
          word = blank + 1;
        }
      }
      from = semicolon + 1;
    }
    // A link without a next relation is left behind past its ">"; a header with none at all gives
    // nullopt.
    start = close + 1;
  }
  return std::nullopt;
}

// Reads the number between "available in " and " second": "available in 12.3 seconds." gives
// ceil(12.3) = 13. No digits, another unit, or an integer part above 86400 gives nullopt.
std::optional<int> ThrottleSeconds(std::string_view detail) {
  constexpr std::string_view kLead = "available in ";
  const std::size_t at = detail.find(kLead);
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t k = at + kLead.size();
  double seconds = 0.0;
  bool digits = false;
  while (k < detail.size() && detail[k] >= '0' && detail[k] <= '9') {
    seconds = seconds * 10 + (detail[k++] - '0');
    digits = true;
    if (seconds > 86400.0) return std::nullopt;
  }
  if (k < detail.size() && detail[k] == '.') {
    double scale = 0.1;
    for (++k; k < detail.size() && detail[k] >= '0' && detail[k] <= '9'; ++k, scale /= 10) {
      seconds += (detail[k] - '0') * scale;
      digits = true;
    }
  }
  if (!digits || detail.substr(k, 7) != " second") return std::nullopt;
  return static_cast<int>(std::ceil(seconds));
}

std::optional<std::vector<std::uint8_t>> HexOctets(std::string_view hex) {
  // An odd digit count or any non-hex character rejects the whole frame; "AB" gives one octet 0xAB
  // and "" an empty vector.
  if (hex.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> octets(hex.size() / 2);
  for (std::size_t k = 0; k < octets.size(); ++k) {
    const int high = HexDigit(hex[2 * k]);
    const int low = HexDigit(hex[2 * k + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    octets[k] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return octets;
}

std::string KeptStamp(std::string_view timestamp) {
  // Takes "yyyy-MM-ddTHH:mm:ss" or the same with a blank, an optional fraction, then "Z", "+00:00"
  // or nothing. The fraction is cut or padded to three digits (".5Z" gives .500, ".123456" gives
  // .123); a dot without digits or any other ending gives empty.
  if (timestamp.size() < 19 || (timestamp[10] != 'T' && timestamp[10] != ' ')) return {};
  std::string stamp(timestamp.substr(0, 19));
  stamp[10] = ' ';
  std::string_view rest = timestamp.substr(19);
  std::string milliseconds = "000";
  if (!rest.empty() && rest.front() == '.') {
    std::size_t k = 1;
    while (k < rest.size() && rest[k] >= '0' && rest[k] <= '9') {
      if (k <= 3) milliseconds[k - 1] = rest[k];
      ++k;
    }
    if (k == 1) return {};
    rest = rest.substr(k);
  }
  if (rest != "Z" && rest != "+00:00" && !rest.empty()) return {};
  return archive::NormaliseStamp(stamp + "." + milliseconds);
}

std::string OriginOf(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return {};
  std::size_t host_end = url.find_first_of("/?#", scheme_end + 3);
  if (host_end == std::string_view::npos) host_end = url.size();
  std::string origin = LowerCase(url.substr(0, host_end));
  // Credentials before "@" are no part of the origin and must not fool the host check.
  const std::size_t at = origin.rfind('@');
  if (at != std::string::npos && at > scheme_end)
    origin.erase(scheme_end + 3, at - (scheme_end + 3) + 1);
  return origin;
}

bool TokenMayGoTo(std::string_view url) {
  const std::string origin = OriginOf(url);
  if (origin.starts_with("https://") && origin.size() > 8) return true;
  if (!origin.starts_with("http://")) return false;
  std::string_view host = std::string_view(origin).substr(7);
  if (host.starts_with("[::1]")) return host.size() == 5 || host[5] == ':';
  host = host.substr(0, host.find(':'));
  return host == "127.0.0.1" || host == "localhost";
}

}  // namespace orvante::fetch
