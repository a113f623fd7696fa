#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvante::sharing {

// An http or https address taken apart: scheme "://" [userinfo "@"] host [":" port] [path].
struct WebAddress {
  std::string scheme;  // "http" or "https", in lower case
  bool has_user_info = false;
  std::string host;                   // as written; an IPv6 literal keeps its brackets
  std::optional<std::uint16_t> port;  // only when written
  std::string path;                   // from the first '/' or '?' on; may be empty
};

// Parses text strictly: printable ASCII without blanks; the scheme http or https (any case);
// a host that is a name or IPv4 address (letters, digits and "-._~!$&'()*+,;=%") or an IPv6
// literal in brackets (hex digits, ':' and '.'); a port of 1 to 5 digits up to 65535 after a
// ':'; no fragment ('#'). User information is recognised (everything in the authority up to
// its last '@') and reported, not judged. Nothing when text is not such an address.
std::optional<WebAddress> ParseWebAddress(std::string_view text);

// text with the user information of its authority left out, for showing and messages:
// "http://user:secret@host/api/" becomes "http://host/api/". Works on any text, an address
// or not.
std::string WithoutUserInfo(std::string_view text);

}  // namespace orvante::sharing
