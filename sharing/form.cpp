/*
 * Builds the form-encoded body that reports one received frame. SharingForm adds the fields in a
 * fixed order: NORAD id, callsign as source, ISO timestamp, the frame's octets as uppercase hex, a
 * fixed locator, longitude, latitude and version. Each value passes through FormEncode.
 * IsoTimestamp and HemisphereDegrees reshape the receive stamp and the coordinates.
 */
#include "sharing/form.h"

#include <charconv>
#include <cmath>

#include "sharing/ascii.h"

namespace orvante::sharing {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// These characters pass unchanged. The ASCII tests do not depend on the C library's locale.
bool StaysInForm(char c) {
  return IsDigit(c) || IsLetter(c) || c == '*' || c == '-' || c == '.' || c == '_';
}

// "&" goes only between fields, so the first field has none.
void AddField(std::string& body, std::string_view name, std::string_view value) {
  if (!body.empty()) body.push_back('&');
  body.append(name).push_back('=');
  body.append(FormEncode(value));
}

}  // namespace

// Turns the blank at position 10, which separates a ten-character date from the time, into "T" and
// appends "Z". A shorter stamp, or one without a blank there, only gets "Z".
std::string IsoTimestamp(std::string_view rx_stamp) {
  std::string text(rx_stamp);
  if (text.size() > 10 && text[10] == ' ') text[10] = 'T';
  text.push_back('Z');
  return text;
}

// Writes the absolute value with four decimals, then the hemisphere letter: -12.5 with 'E' and 'W'
// gives "12.5000W". Zero takes the positive letter.
std::string HemisphereDegrees(double degrees, char positive, char negative) {
  char digits[32];
  // to_chars, unlike printf, writes "." whatever the locale.
  const auto result = std::to_chars(std::begin(digits), std::end(digits), std::fabs(degrees),
                                    std::chars_format::fixed, 4);
  std::string text(digits, result.ptr);
  text.push_back(degrees < 0.0 ? negative : positive);
  return text;
}

// A space becomes "+". Every other byte outside StaysInForm becomes "%" and two uppercase hex
// digits, e.g. "/" becomes "%2F".
std::string FormEncode(std::string_view text) {
  std::string encoded;
  encoded.reserve(text.size());
  for (const char c : text) {
    if (StaysInForm(c)) {
      encoded.push_back(c);
    } else if (c == ' ') {
      encoded.push_back('+');
    } else {
      // Going through unsigned char keeps bytes above 0x7F from becoming negative, so both shifts
      // index within the 16 digits.
      const auto octet = static_cast<unsigned char>(c);
      encoded.push_back('%');
      encoded.push_back(kHexDigits[octet >> 4]);
      encoded.push_back(kHexDigits[octet & 0x0F]);
    }
  }
  return encoded;
}

std::string SharingForm(const SharingSettings& settings, std::string_view rx_stamp,
                        std::string_view octets, std::string_view version) {
  // Two uppercase hex digits per octet, e.g. 0x0A gives "0A". AddField's encoding leaves these
  // characters unchanged.
  std::string hex;
  hex.reserve(octets.size() * 2);
  for (const char c : octets) {
    const auto octet = static_cast<unsigned char>(c);
    hex.push_back(kHexDigits[octet >> 4]);
    hex.push_back(kHexDigits[octet & 0x0F]);
  }
  std::string body;
  AddField(body, "noradID", std::to_string(settings.norad_id));
  AddField(body, "source", settings.callsign);
  AddField(body, "timestamp", IsoTimestamp(rx_stamp));
  AddField(body, "frame", hex);
  // The locator field is always "longLat", matching the longitude and latitude fields that follow.
  AddField(body, "locator", "longLat");
  AddField(body, "longitude", HemisphereDegrees(settings.longitude, 'E', 'W'));
  AddField(body, "latitude", HemisphereDegrees(settings.latitude, 'N', 'S'));
  AddField(body, "version", version);
  return body;
}

}  // namespace orvante::sharing
