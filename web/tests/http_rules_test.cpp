/*
 * Tests the Qt-free HTTP rules directly, with no socket involved. Get fills RequestFacts with only
 * a method and a target and routes them at the fixed time kNow, so statuses, resources and parsed
 * series parameters can be compared exactly. The tests walk the method and path table, the size
 * limits, series query parsing with its defaults and its refusals, field lookup by index or
 * caption, and the JSON and head text that Respond and AnswerHead produce.
 */
#include <gtest/gtest.h>

#include <string>

#include "decoding/field_catalogue.h"
#include "presentation/plot_series.h"
#include "web/http_rules.h"
#include "web/page_answers.h"

namespace orvante::web {
namespace {

// A fixed "now", so default series spans come out as exact numbers.
constexpr double kNow = 1'800'000'000;

Routed Get(std::string_view target, std::string_view method = "GET") {
  RequestFacts facts;
  facts.method = method;
  facts.target = target;
  return RouteRequest(facts, kNow);
}

TEST(RouteRequestTest, ServesOnlyTheKnownPathsByGetAndHead) {
  struct Case {
    std::string method;
    std::string target;
    int status;
  };
  // Lowercase "get" is refused, so methods are matched by case. "/%61pi/station" gets 404 because
  // escapes in the path are not decoded before matching. An absolute URL or an empty target gets
  // 400. A '/' followed by kMaxTargetBytes letters is one byte over the target limit.
  const Case cases[] = {
      {"GET", "/", 200},
      {"HEAD", "/", 200},
      {"GET", "/page.js", 200},
      {"GET", "/page.css?v=2", 200},
      {"GET", "/api/station", 200},
      {"GET", "/api/latest", 200},
      {"GET", "/api/events", 200},
      {"GET", "/api/series?field=3", 200},
      {"POST", "/api/station", 405},
      {"PUT", "/", 405},
      {"DELETE", "/api/latest", 405},
      {"OPTIONS", "*", 405},
      {"get", "/", 405},
      {"GET", "/../etc/passwd", 404},
      {"GET", "/page/index.html", 404},
      {"GET", "/api/", 404},
      {"GET", "/api/station/", 404},
      {"GET", "//api/station", 404},
      {"GET", "/%61pi/station", 404},
      {"GET", "/conf.ini", 404},
      {"GET", "http://example.org/", 400},
      {"GET", "", 400},
      {"GET", "/" + std::string(kMaxTargetBytes, 'a'), 414},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Get(c.target, c.method).status, c.status)
        << c.method << " " << c.target.substr(0, 40);
  }
  EXPECT_TRUE(Get("/", "HEAD").head);
  EXPECT_EQ(Get("/api/latest").resource, Resource::Latest);
}

TEST(RouteRequestTest, RefusesLargeHeadersAndBodies) {
  // The fields run in order: method, target, header bytes, header count, body bytes. One over
  // either header limit gives 431; a body on this GET gives 413.
  RequestFacts facts{"GET", "/", kMaxHeaderBytes + 1, 1, 0};
  EXPECT_EQ(RouteRequest(facts, kNow).status, 431);
  facts = {"GET", "/", 100, kMaxHeaderCount + 1, 0};
  EXPECT_EQ(RouteRequest(facts, kNow).status, 431);
  facts = {"GET", "/", 100, 2, 10};
  EXPECT_EQ(RouteRequest(facts, kNow).status, 413);
  // Exactly at both header limits is still accepted, so the limits are inclusive.
  facts = {"GET", "/", kMaxHeaderBytes, kMaxHeaderCount, 0};
  EXPECT_EQ(RouteRequest(facts, kNow).status, 200);
}

TEST(RouteRequestTest, ReadsASeriesQuery) {
  const std::string caption(decoding::FieldCaption(10));
  std::string encoded;
  for (const char c : caption) {
    // Spaces become '+' and '&' becomes "%26", so looking the field up by caption goes through the
    // query's decoding.
    encoded += c == ' ' ? std::string("+") : c == '&' ? std::string("%26") : std::string(1, c);
  }
  const Routed routed = Get("/api/series?field=" + encoded +
                            "&from=2026-12-14T01:00:00Z&to=2026-12-14%2002:30:00.500&points=300");
  ASSERT_EQ(routed.status, 200) << routed.reason;
  EXPECT_EQ(routed.resource, Resource::Series);
  EXPECT_EQ(routed.series.field, 10);
  EXPECT_EQ(presentation::StampText(routed.series.span.from), "2026-12-14 01:00:00.000");
  EXPECT_EQ(presentation::StampText(routed.series.span.to), "2026-12-14 02:30:00.500");
  EXPECT_EQ(routed.series.points, 300);

  // With no span or points given, the span is the kDefaultSeriesSeconds ending at kNow, and points
  // stays unset.
  const Routed defaults = Get("/api/series?field=136");
  ASSERT_EQ(defaults.status, 200);
  EXPECT_EQ(defaults.series.span.to, kNow);
  EXPECT_EQ(defaults.series.span.from, kNow - kDefaultSeriesSeconds);
  EXPECT_FALSE(defaults.series.points);
}

TEST(RouteRequestTest, RefusesBadSeriesQueriesWithAReason) {
  const char* bad[] = {
      "",                                       // no field
      "field=",                                 // empty field
      "field=137",                              // beyond the last field
      "field=-1",                               //
      "field=no+such+field",                    //
      "field=1&field=2",                        // twice
      "field=1&colour=red",                     // unknown parameter
      "field=1&from=yesterday",                 //
      "field=1&to=2026-13-01",                  // no such month
      "field=1&from=2026-12-14&to=2026-12-13",  // from after to
      "field=1&points=1",                       //
      "field=1&points=100001",                  //
      "field=1&points=12x",                     //
      "field=1&points=",                        //
      "field=%zz",                              // bad escape
      "field=1%2",                              // cut escape
  };
  for (const char* query : bad) {
    const Routed routed = Get(std::string("/api/series?") + query);
    // Every bad query is refused with 400 and a reason the page can show.
    EXPECT_EQ(routed.status, 400) << query;
    EXPECT_FALSE(routed.reason.empty()) << query;
  }
}

TEST(FieldByNameTest, FindsByIndexOrCaptionInAnyCase) {
  EXPECT_EQ(FieldByName("0"), 0);
  // 136 is the last field index; 137 is refused in the series test above.
  EXPECT_EQ(FieldByName("136"), 136);
  EXPECT_EQ(FieldByName(decoding::FieldCaption(42)), 42);
  std::string upper(decoding::FieldCaption(42));
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(FieldByName(upper).has_value());
  // A fraction and an empty name match no field.
  EXPECT_FALSE(FieldByName("1.0"));
  EXPECT_FALSE(FieldByName(""));
}

TEST(RespondTest, AnswersRefusalsAsJsonAndServesThePage) {
  // A source with nothing in it, so Respond can be checked without a station.
  struct NoSource : PageSource {
    StationStatus Status() override { return {}; }
    std::optional<LatestRecord> Latest() override { return std::nullopt; }
    FieldSamples Samples(decoding::FieldIndex, const presentation::TimeSpan&) override {
      return {};
    }
    void OnChange(std::function<void()>) override {}
  } source;
  const Answer refused = Respond(Get("/", "POST"), source);
  EXPECT_EQ(refused.status, 405);
  EXPECT_EQ(refused.body, "{\"error\":\"only GET and HEAD are served\"}");
  // A 405 answer's head also lists the methods that are allowed.
  EXPECT_NE(AnswerHead(refused, true).find("\r\nAllow: GET, HEAD\r\n"), std::string::npos);

  const Answer page = Respond(Get("/"), source);
  EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
  // The page holds its script and style, which the policy allows by their digests.
  EXPECT_NE(page.body.find("<script>" + std::string(PageScript()) + "</script>"),
            std::string::npos);
  EXPECT_NE(page.body.find("<style>" + std::string(PageStyle()) + "</style>"), std::string::npos);
  const std::string head = AnswerHead(page, false);
  // rfind from position 0 checks that the head starts with the status line.
  EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_NE(head.find("Content-Length: " + std::to_string(page.body.size()) + "\r\n"),
            std::string::npos);
  // The head ends with the blank line, so the body follows it directly.
  EXPECT_EQ(head.substr(head.size() - 4), "\r\n\r\n");
  EXPECT_NE(head.find("script-src 'self' 'sha256-" + std::string(PageScriptDigest()) +
                      "'; style-src 'self' 'sha256-" + std::string(PageStyleDigest()) + "';"),
            std::string::npos);
  // Without a newest record, the latest JSON holds null instead of being empty.
  EXPECT_EQ(Respond(Get("/api/latest"), source).body, "{\"record\":null}");
}

}  // namespace
}  // namespace orvante::web
