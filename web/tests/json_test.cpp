/*
 * Checks the JSON text the web pages receive. It covers JsonString escaping, JsonWriter separators
 * and number forms, and the documents that LatestJson, StationJson and SeriesJson build from
 * records, station status and archive samples. Each test fills plain structs by hand and looks for
 * exact text or substrings in the output, so a change to a key name or to number formatting fails
 * here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "decoding/field_catalogue.h"
#include "web/json_writer.h"
#include "web/page_json.h"

namespace orvante::web {
namespace {

TEST(JsonStringTest, EscapesWhatJsonForbidsAndWritesLatin1AsUtf8) {
  struct Case {
    std::string text;
    std::string json;
  };
  // Each pair is input and expected output. Quotes, backslashes and control bytes, 0x7f included,
  // become escapes, and bytes above 0x7f come out as two-byte UTF-8 sequences. The less-than sign
  // is escaped so the text cannot close a script element around it. The NUL case is built with an
  // explicit length of 5, because a plain literal would end at the NUL.
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line\r\nnext\ttab", "\"line\\r\\nnext\\ttab\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\""},
      {"\xb0"
       "C \xe9",
       "\"\xc2\xb0"
       "C \xc3\xa9\""},
      {"</script>", "\"\\u003c/script>\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

TEST(JsonWriterTest, PlacesCommasAndWritesNumbersThatReadBack) {
  JsonWriter json;
  // One chain covers every comma rule: between array elements, between members, none after an
  // opening bracket, and none inside an empty object. NaN and infinity have no JSON form, so they
  // are written as null. The full 64-bit unsigned maximum is printed whole, and an empty optional
  // member also becomes null.
  json.BeginObject()
      .Key("a")
      .BeginArray()
      .Number(0.1)
      .Number(-2.5e-7)
      .Number(std::nan(""))
      .Number(std::numeric_limits<double>::infinity())
      .Integer(-3)
      .Unsigned(18446744073709551615u)
      .EndArray()
      .Key("b")
      .BeginObject()
      .EndObject()
      .Member("c", true)
      .IntegerMember("d", std::optional<int>())
      .EndObject();
  EXPECT_EQ(json.text(),
            "{\"a\":[0.1,-2.5e-07,null,null,-3,18446744073709551615],\"b\":{},\"c\":true,"
            "\"d\":null}");
}

// Counts overlapping occurrences too, because each search resumes one character after the last
// hit: Count("aaa", "aa") is 2.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

TEST(LatestJsonTest, GivesEveryFieldWithCaptionUnitTextAndValue) {
  EXPECT_EQ(LatestJson(std::nullopt), "{\"record\":null}");
  LatestRecord latest;
  latest.record.RxTimestamp = "2026-12-14 02:45:14.123";
  latest.record.Values.fill(1.5);
  latest.record.Values[5] = std::nan("");
  const std::string json = LatestJson(latest);
  // One "index" key per field shows that every field is written, not only the fields that were
  // set.
  EXPECT_EQ(Count(json, "\"index\":"), static_cast<std::size_t>(decoding::FieldCount));
  EXPECT_NE(json.find("\"rx_time\":\"2026-12-14 02:45:14.123\""), std::string::npos);
  EXPECT_NE(json.find("{\"index\":5,\"caption\":" + JsonString(decoding::FieldCaption(5))),
            std::string::npos);
  // Field 5 holds NaN, so its value is written as null.
  EXPECT_NE(json.find("\"value\":null"), std::string::npos);
  EXPECT_EQ(json.find("\"state\""), std::string::npos) << "no limits: no states";

  // Once states are given, each field gains a state written as lower-case words: here FieldCount -
  // 1 greens and one "red high" for field 7.
  latest.states.emplace();
  latest.states->fill(presentation::LimitState::Green);
  (*latest.states)[7] = presentation::LimitState::RedHigh;
  const std::string coloured = LatestJson(latest);
  EXPECT_EQ(Count(coloured, "\"state\":\"green\""),
            static_cast<std::size_t>(decoding::FieldCount - 1));
  EXPECT_EQ(Count(coloured, "\"state\":\"red high\""), 1u);
}

TEST(StationJsonTest, EscapesTextsAndWritesUnknownTimesAsNull) {
  StationStatus status;
  // With now at 1000 and a last frame at second 990, last_frame_age is 10. The default second
  // server has no such age and writes null.
  status.now = 1000;
  ServerStatus server;
  server.connection.server = "modem \"a\"";
  server.connection.state = "connected";
  server.counters.received = 7;
  server.counters.last_frame_second = 990;
  status.servers.push_back(server);
  status.servers.push_back(ServerStatus{});
  status.archive.path = "/var/lib/x\\y.sqlite";
  status.archive.receptions = 1000000;
  status.sections.push_back({"Connection", {{"Server", "a\tb"}}});
  const std::string json = StationJson(status);
  EXPECT_NE(json.find("\"server\":\"modem \\\"a\\\"\""), std::string::npos);
  EXPECT_NE(json.find("\"received\":7"), std::string::npos);
  EXPECT_NE(json.find("\"last_frame_age\":10"), std::string::npos);
  EXPECT_NE(json.find("\"last_frame_age\":null"), std::string::npos);
  EXPECT_NE(json.find("\"path\":\"/var/lib/x\\\\y.sqlite\""), std::string::npos);
  EXPECT_NE(json.find("\"frames\":1000000"), std::string::npos);
  // With out_of_range still empty the document writes "limits":null. Each section entry comes out
  // as a two-element array of name and value, and receptions appear under "frames".
  EXPECT_NE(json.find("\"limits\":null"), std::string::npos);
  EXPECT_NE(json.find("[\"Server\",\"a\\tb\"]"), std::string::npos);

  status.out_of_range.emplace();
  status.out_of_range->push_back({3, presentation::LimitState::YellowLow});
  EXPECT_NE(
      StationJson(status).find("\"field\":3,\"caption\":" + JsonString(decoding::FieldCaption(3)) +
                               ",\"state\":\"yellow low\""),
      std::string::npos);
}

// Times go up by step from start, and values follow i % 100 as a saw-tooth: Ramp(3, 1000, 10)
// gives times 1000, 1010 and 1020 with values 0, 1 and 2.
FieldSamples Ramp(std::size_t n, double start, double step) {
  FieldSamples samples;
  for (std::size_t i = 0; i < n; ++i) {
    samples.times.push_back(start + static_cast<double>(i) * step);
    samples.values.push_back(static_cast<double>(i % 100));
  }
  return samples;
}

TEST(SeriesJsonTest, GivesSamplesAsTheyAreAndBreaksTheLineBetweenPasses) {
  FieldSamples samples = Ramp(3, 1000, 10);
  samples.times.push_back(5000);  // a later pass
  samples.values.push_back(9);
  SeriesQuery query{4, {900, 6000}, std::nullopt};
  const std::string json = SeriesJson(query, samples);
  // With no point limit nothing is decimated. The jump from 1020 to 5000 becomes a break: a point
  // at the last time with a null value, so a chart does not join the two passes.
  EXPECT_NE(json.find("\"samples\":4,\"decimated\":false,"
                      "\"points\":[[1000,0],[1010,1],[1020,2],[1020,null],[5000,9]]"),
            std::string::npos)
      << json;
}

TEST(SeriesJsonTest, DecimatesToAboutTheAskedPointsKeepingTheExtremes) {
  FieldSamples samples = Ramp(100000, 0, 1);
  samples.values[54321] = 1e6;  // a spike the envelope must keep
  // Asking for 400 points out of 100000 decimates. The checks accept from half the request to a
  // few points over it. The 1e6 spike must survive as its own point, printed as 1e+06, and the
  // number of points is the number of "],[" separators plus one.
  SeriesQuery query{4, {0, 99999}, 400};
  const std::string json = SeriesJson(query, samples);
  EXPECT_NE(json.find("\"samples\":100000,\"decimated\":true"), std::string::npos);
  const std::size_t points = Count(json, "],[") + 1;
  EXPECT_LE(points, 404u);
  EXPECT_GE(points, 200u);
  EXPECT_NE(json.find("[54321,1e+06]"), std::string::npos);
}

TEST(SeriesJsonTest, TellsWhyThereAreNoSamples) {
  FieldSamples none;
  none.problem = "no archive";
  // A default query with no samples still gives a complete document: zero samples, the problem
  // text and an empty point list.
  const std::string json = SeriesJson(SeriesQuery{}, none);
  EXPECT_NE(json.find("\"samples\":0,\"problem\":\"no archive\""), std::string::npos);
  EXPECT_NE(json.find("\"points\":[]"), std::string::npos);
}

}  // namespace
}  // namespace orvante::web
