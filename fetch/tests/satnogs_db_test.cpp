/*
 * Table and example tests of the pure helpers declared in satnogs_db.h. They cover building the
 * telemetry URL, finding the next page in a Link header, reading the throttle wait, turning hex
 * into octets, converting timestamps to the kept form, and deciding which URLs may receive the
 * token. None of the tests touches the network or an archive.
 */
#include "fetch/satnogs_db.h"

#include <gtest/gtest.h>

namespace orvante::fetch {
namespace {

TEST(TelemetryUrl, NamesSatelliteAndBoundsInDbForm) {
  archive::TimeRange range{"2024-03-01 00:00:00.000", "2024-03-02 12:30:00.000"};
  EXPECT_EQ(TelemetryUrl("https://db.example.org/api/", "99999", range),
            "https://db.example.org/api/telemetry/?satellite=99999"
            "&start=2024-03-01T00:00:00.000Z&end=2024-03-02T12:30:00.000Z");
  // A base without a trailing "/" gets one, and the default TimeRange leaves both bounds out.
  EXPECT_EQ(TelemetryUrl("http://127.0.0.1:8080/api", "7", archive::TimeRange{}),
            "http://127.0.0.1:8080/api/telemetry/?satellite=7");
}

// The cases cover a quoted rel, next among several links, an unquoted rel, upper-case REL with
// several space-separated values, no next, an empty header and an unclosed angle bracket.
TEST(NextFromLinkHeader, FindsRelNextAmongLinks) {
  const struct {
    const char* header;
    std::optional<std::string> next;
  } cases[] = {
      {R"(<https://h/api/telemetry/?cursor=abc>; rel="next")",
       "https://h/api/telemetry/?cursor=abc"},
      {R"(<https://h/p1>; rel="prev", <https://h/p3>; rel="next")", "https://h/p3"},
      {"<https://h/p3>; rel=next", "https://h/p3"},
      {R"(<https://h/p3>; title="x"; REL="last next")", "https://h/p3"},
      {R"(<https://h/p1>; rel="prev")", std::nullopt},
      {"", std::nullopt},
      {"<https://h/p3", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NextFromLinkHeader(c.header), c.next) << c.header;
}

TEST(ThrottleSeconds, ReadsTheWaitOfTheThrottleText) {
  EXPECT_EQ(ThrottleSeconds("Request was throttled. Expected available in 42 seconds."), 42);
  EXPECT_EQ(ThrottleSeconds("Request was throttled. Expected available in 1 second."), 1);
  // A fraction rounds up, so 2.2 seconds becomes 3.
  EXPECT_EQ(ThrottleSeconds("Request was throttled. Expected available in 2.2 seconds."), 3);
  EXPECT_EQ(ThrottleSeconds("Request was throttled."), std::nullopt);
  EXPECT_EQ(ThrottleSeconds("Expected available in soon seconds."), std::nullopt);
  // A number too large to hold gives nullopt rather than a wrapped value.
  EXPECT_EQ(ThrottleSeconds("Expected available in 99999999999999 seconds."), std::nullopt);
}

TEST(HexOctets, AcceptsEvenHexOfEitherCaseOnly) {
  EXPECT_EQ(HexOctets("00aBfF"), (std::vector<std::uint8_t>{0x00, 0xAB, 0xFF}));
  // Empty hex is zero octets, not a failure.
  EXPECT_EQ(HexOctets(""), std::vector<std::uint8_t>{});
  EXPECT_EQ(HexOctets("abc"), std::nullopt);
  EXPECT_EQ(HexOctets("zz"), std::nullopt);
  EXPECT_EQ(HexOctets("0 "), std::nullopt);
}

TEST(KeptStamp, TakesTheDatabaseTimeForms) {
  EXPECT_EQ(KeptStamp("2024-03-01T10:20:30Z"), "2024-03-01 10:20:30.000");
  EXPECT_EQ(KeptStamp("2024-03-01T10:20:30.123456Z"), "2024-03-01 10:20:30.123");
  // A +00:00 offset counts as UTC, and a single fraction digit becomes 500 ms.
  EXPECT_EQ(KeptStamp("2024-03-01T10:20:30.5+00:00"), "2024-03-01 10:20:30.500");
  // February 30 matches the pattern but is no real date.
  EXPECT_EQ(KeptStamp("2024-02-30T10:20:30Z"), "");
  EXPECT_EQ(KeptStamp("2024-03-01T10:20:30+02:00"), "");
  EXPECT_EQ(KeptStamp("yesterday"), "");
}

TEST(TokenMayGoTo, HttpsOrLoopbackHttpOnly) {
  EXPECT_TRUE(TokenMayGoTo("https://db.satnogs.org/api/telemetry/"));
  EXPECT_TRUE(TokenMayGoTo("HTTPS://db.example.org/"));
  EXPECT_TRUE(TokenMayGoTo("http://127.0.0.1:8080/api/"));
  EXPECT_TRUE(TokenMayGoTo("http://localhost/api/"));
  EXPECT_TRUE(TokenMayGoTo("http://[::1]:9000/api/"));
  EXPECT_FALSE(TokenMayGoTo("http://db.satnogs.org/api/"));
  // The host only begins like a loopback address.
  EXPECT_FALSE(TokenMayGoTo("http://127.0.0.1.example.org/api/"));
  // The real host follows the "@", so this is not loopback.
  EXPECT_FALSE(TokenMayGoTo("http://localhost@evil.example.org/api/"));
  EXPECT_FALSE(TokenMayGoTo("ftp://127.0.0.1/"));
  EXPECT_FALSE(TokenMayGoTo("db.satnogs.org/api/"));
}

TEST(OriginOf, SchemeHostAndPortOnly) {
  EXPECT_EQ(OriginOf("https://DB.example.org:8443/api/?x=1"), "https://db.example.org:8443");
  // User and password are dropped, and no default port is added.
  EXPECT_EQ(OriginOf("https://user:pw@db.example.org/api/"), "https://db.example.org");
  EXPECT_EQ(OriginOf("db.example.org/api/"), "");
}

}  // namespace
}  // namespace orvante::fetch
