/*
 * Turns the frame-sharing keys read from the configuration into SharingSettings or into a list of
 * problem texts, and joins those texts for the status line. CheckSharing returns at once unless
 * SIDS is exactly "YES". It then judges the address, and checks each required key through one
 * helper that records a missing or malformed key and fills the matching settings field along the
 * way. Settings are returned only when no problem was found, so a caller of CheckSharing gets
 * settings or problems, never both.
 */
#include "sharing/settings.h"

#include <charconv>
#include <cmath>

#include "sharing/ascii.h"
#include "sharing/web_address.h"

namespace orvante::sharing {
namespace {

// A long value is cut to this many octets inside its quotes, so it cannot stretch the status line.
constexpr std::size_t kShownValueLength = 40;

bool IsLetterOrDigit(char c) {
  return IsDigit(c) || IsLetter(c);
}

// Example: a 50-octet value shows its first 40 octets and then "..." inside the quotes.
std::string Quoted(std::string_view value) {
  std::string text = "\"";
  text.append(value.substr(0, kShownValueLength));
  if (value.size() > kShownValueLength) text.append("...");
  return text + "\"";
}

// Splits at the first dash; the base before it and the SSID after it must each be one or more
// letters or digits. With no dash the SSID is taken as "0" and passes. In "A-B-C" the SSID "B-C"
// holds a dash and fails, and "DL1ABC-" fails for its empty SSID.
bool IsCallsign(std::string_view text) {
  const auto dash = text.find('-');
  const std::string_view base = text.substr(0, dash);
  const std::string_view ssid =
      dash == std::string_view::npos ? std::string_view("0") : text.substr(dash + 1);
  const auto all_letters_or_digits = [](std::string_view part) {
    if (part.empty()) return false;
    for (const char c : part) {
      if (!IsLetterOrDigit(c)) return false;
    }
    return true;
  };
  return all_letters_or_digits(base) && all_letters_or_digits(ssid);
}

// Plain decimal notation only: an optional sign, digits, at most one point.
std::optional<double> Degrees(std::string_view text, double limit) {
  std::string_view digits = text;
  // The sign is removed here so the loop and from_chars see only digits and a point; it is put
  // back after parsing.
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  bool seen_digit = false;
  bool seen_point = false;
  for (const char c : digits) {
    if (IsDigit(c)) {
      seen_digit = true;
    } else if (c == '.' && !seen_point) {
      seen_point = true;
    } else {
      return std::nullopt;
    }
  }
  // "", "+", "." and "-." hold no digit and are refused.
  if (!seen_digit) return std::nullopt;
  double value = 0.0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Anything from_chars leaves unread, or cannot represent, counts as malformed.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  // text keeps the sign that digits lost; "-33.9" parses as 33.9 and becomes -33.9. text is not
  // empty here, because a digit was seen.
  if (text.front() == '-') value = -value;
  // The limit is inclusive: with limit 90, "90" and "-90" pass and "90.5" fails.
  if (!std::isfinite(value) || value < -limit || value > limit) return std::nullopt;
  return value;
}

// Only a run of digits passes, so signs and blanks are refused before parsing. A number too large
// for int64 makes from_chars fail, and "0" or "000" is refused as not positive.
std::optional<std::int64_t> CatalogueNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (!IsDigit(c)) return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

}  // namespace

SharingCheck CheckSharing(const settings::SharingKeys& keys) {
  SharingCheck check;
  // Any value other than exactly "YES" leaves sharing off, with no problems recorded.
  check.requested = keys.sids == "YES";
  if (!check.requested) return check;

  SharingSettings settings;
  // An absent SIDS_URL takes the default address; a given one is judged exactly as written.
  settings.url = keys.url.value_or(std::string(kDefaultSidsUrl));
  // The address is shown without its user information, if any, wherever it is shown.
  const std::optional<WebAddress> address = ParseWebAddress(settings.url);
  if (!address) {
    check.problems.push_back("SIDS_URL " + Quoted(WithoutUserInfo(settings.url)) +
                             " is not an http or https address");
  } else if (address->has_user_info) {
    check.problems.push_back("SIDS_URL " + Quoted(WithoutUserInfo(settings.url)) +
                             " holds a user name or password, which is not allowed");
  }

  // need records "is missing" for an absent key and otherwise runs judge, which fills a settings
  // field and reports whether the value is well formed. Problems are collected for every key
  // rather than stopping at the first.
  const auto need = [&check](const char* key, const std::optional<std::string>& value,
                             const char* rule, auto&& judge) {
    if (!value) {
      check.problems.push_back(std::string(key) + " is missing");
    } else if (!judge(*value)) {
      check.problems.push_back(std::string(key) + " " + Quoted(*value) + " is not " + rule);
    }
  };
  need("CALLSIGN", keys.callsign, "letters and digits with at most one -SSID",
       [&](const std::string& v) {
         // The callsign is stored even when malformed; the stored value is used only if every
         // check passes.
         settings.callsign = v;
         return IsCallsign(v);
       });
  need("LATITUDE", keys.latitude, "decimal degrees from -90 to 90", [&](const std::string& v) {
    const auto degrees = Degrees(v, 90.0);
    // value_or keeps the field defined when parsing fails.
    settings.latitude = degrees.value_or(0.0);
    return degrees.has_value();
  });
  need("LONGITUDE", keys.longitude, "decimal degrees from -180 to 180", [&](const std::string& v) {
    const auto degrees = Degrees(v, 180.0);
    settings.longitude = degrees.value_or(0.0);
    return degrees.has_value();
  });
  need("NORAD_ID", keys.norad_id, "a positive whole number", [&](const std::string& v) {
    const auto number = CatalogueNumber(v);
    settings.norad_id = number.value_or(0);
    return number.has_value();
  });

  if (check.problems.empty()) check.settings = settings;
  return check;
}

// Example with two problems: "Frame sharing off: CALLSIGN is missing; NORAD_ID "0" is not a
// positive whole number".
std::string SharingProblemText(const SharingCheck& check) {
  if (check.problems.empty()) return {};
  std::string text = "Frame sharing off: ";
  for (std::size_t i = 0; i < check.problems.size(); ++i) {
    if (i > 0) text.append("; ");
    text.append(check.problems[i]);
  }
  return text;
}

}  // namespace orvante::sharing
