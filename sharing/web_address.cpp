#include "sharing/web_address.h"

#include "sharing/ascii.h"

namespace orvante::sharing {
namespace {

bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
bool IsNameCharacter(char c) {
  return IsLetter(c) || IsDigit(c) ||
         std::string_view("-._~!$&'()*+,;=%").find(c) != std::string_view::npos;
}

// Where the authority begins: after "://", or at 0 when there is none.
std::size_t AuthorityStart(std::string_view text) {
  const std::size_t separator = text.find("://");
  return separator == std::string_view::npos ? 0 : separator + 3;
}

std::size_t AuthorityEnd(std::string_view text, std::size_t start) {
  const std::size_t end = text.find_first_of("/?#", start);
  return end == std::string_view::npos ? text.size() : end;
}

std::optional<std::uint16_t> Port(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (const char c : digits) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value == 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<WebAddress> ParseWebAddress(std::string_view text) {
  for (const char c : text) {
    if (c <= ' ' || c > '~' || c == '#') return std::nullopt;
  }
  const std::size_t separator = text.find("://");
  if (separator == std::string_view::npos) return std::nullopt;
  WebAddress address;
  for (const char c : text.substr(0, separator))
    address.scheme.push_back(Lower(c));
  if (address.scheme != "http" && address.scheme != "https") return std::nullopt;

  const std::size_t start = separator + 3;
  const std::size_t end = AuthorityEnd(text, start);
  std::string_view authority = text.substr(start, end - start);
  address.path.assign(text.substr(end));
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    address.has_user_info = true;
    authority.remove_prefix(at + 1);
  }

  std::string_view host;
  std::string_view rest;
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view literal = authority.substr(1, close - 1);
    if (literal.find(':') == std::string_view::npos) return std::nullopt;
    for (const char c : literal) {
      if (!IsHexDigit(c) && c != ':' && c != '.') return std::nullopt;
    }
    host = authority.substr(0, close + 1);
    rest = authority.substr(close + 1);
  } else {
    const std::size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
    if (host.empty()) return std::nullopt;
    for (const char c : host) {
      if (!IsNameCharacter(c)) return std::nullopt;
    }
  }
  address.host.assign(host);
  if (!rest.empty()) {
    if (rest.front() != ':') return std::nullopt;
    address.port = Port(rest.substr(1));
    if (!address.port) return std::nullopt;
  }
  return address;
}

std::string WithoutUserInfo(std::string_view text) {
  const std::size_t start = AuthorityStart(text);
  const std::size_t end = AuthorityEnd(text, start);
  const std::size_t at = text.substr(start, end - start).rfind('@');
  std::string shown(text);
  if (at != std::string_view::npos) shown.erase(start, at + 1);
  return shown;
}

}  // namespace orvante::sharing
