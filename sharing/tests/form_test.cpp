/*
 * Checks the form body built for one frame: the exact field order and encoding, hemisphere letters
 * chosen by sign with four decimals, percent-encoding of everything except letters, digits and
 * -._*, and the turn of a stored timestamp into ISO form.
 */
#include "sharing/form.h"

#include <gtest/gtest.h>

#include <clocale>

namespace orvante::sharing {
namespace {

TEST(SharingForm, KnownFrameGivesTheExactBody) {
  SharingSettings settings;
  settings.callsign = "DL1ABC-7";
  settings.latitude = 48.1351;
  settings.longitude = 11.582;
  settings.norad_id = 99999;
  // The explicit length keeps the zero octet; the body shows the frame as upper-case hex, two
  // digits per octet.
  const std::string octets("\x9C\x00\xAB\xFF\x03\xF0", 6);
  EXPECT_EQ(SharingForm(settings, "2026-12-13 10:00:01.000", octets, "0.1"),
            "noradID=99999&source=DL1ABC-7&timestamp=2026-12-13T10%3A00%3A01.000Z"
            "&frame=9C00ABFF03F0&locator=longLat&longitude=11.5820E&latitude=48.1351N"
            "&version=0.1");
}

TEST(SharingForm, HemispheresFollowTheSignAndIgnoreTheLocale) {
  // A locale with a decimal comma, where one is installed, must not change the point.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_EQ(HemisphereDegrees(-33.9, 'N', 'S'), "33.9000S");
  EXPECT_EQ(HemisphereDegrees(-122.41941, 'E', 'W'), "122.4194W");
  EXPECT_EQ(HemisphereDegrees(0.0, 'E', 'W'), "0.0000E");
  EXPECT_EQ(HemisphereDegrees(180.0, 'E', 'W'), "180.0000E");
  std::setlocale(LC_NUMERIC, "C");
}

TEST(SharingForm, FormEncodingKeepsOnlyTheSafeCharacters) {
  EXPECT_EQ(FormEncode("Az09-._*"), "Az09-._*");
  // A blank becomes "+", so a literal "+" must be sent as %2B to survive decoding.
  EXPECT_EQ(FormEncode("a b+c&d=e%f/g:h"), "a+b%2Bc%26d%3De%25f%2Fg%3Ah");
  // Every other octet is sent as % and two upper-case hex digits, NUL included.
  EXPECT_EQ(FormEncode(std::string("\x00\xE9\x7F", 3)), "%00%E9%7F");
}

TEST(SharingForm, TimestampTakesTheIsoForm) {
  EXPECT_EQ(IsoTimestamp("2022-02-18 02:30:00.120"), "2022-02-18T02:30:00.120Z");
}

}  // namespace
}  // namespace orvante::sharing
