/*
 * Tests DbFetcher against a local DbTestServer that serves its planned answers in order, writing
 * into a real archive in a temporary folder. The fixture records every text the fetcher notifies,
 * so tests check both progress lines and that the token shows up only in the Authorization header.
 * ReadDbAnswer is tested on its own with literal bodies.
 */
#include "fetch/qt/db_fetcher.h"

#include <gtest/gtest.h>

#include "tests/support/db_test_server.h"
#include "tests/support/event_loop.h"
#include "tests/support/temp_folder.h"

namespace orvante::fetch {
namespace {

using test_support::DbTestServer;
using Kind = DbTestServer::Kind;

// Looked for in every request target, every header but Authorization, and every shown text.
constexpr const char* kToken = "f00dfeed0123456789abcdef0123456789abcdef";

// Each octet is (k*13 + seed) & 0xFF, so frames differ by seed; seed 1 starts 01 0E 1B.
std::string FrameHex(std::size_t octets, int seed) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (std::size_t k = 0; k < octets; ++k) {
    const auto value = static_cast<unsigned>((static_cast<int>(k) * 13 + seed) & 0xFF);
    hex += kDigits[value >> 4];
    hex += kDigits[value & 15];
  }
  return hex;
}

// Record k is stamped k minutes after midnight (k = 61 gives 01:01:00), and each record with k %
// 10 == 9 carries 64 octets instead of 272, so 100 records hold 10 not decodable.
std::vector<DbTestServer::Record> Records(int first, int count, const char* observer) {
  std::vector<DbTestServer::Record> records;
  for (int k = first; k < first + count; ++k) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "2024-03-01T%02d:%02d:00Z", k / 60 % 24, k % 60);
    records.push_back({stamp, FrameHex(k % 10 == 9 ? 64 : 272, k), observer});
  }
  return records;
}

class DbFetcherTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, folder_ before store_ before sink_, so the archive
  // file is made in the folder before the sink opens it.
  DbFetcherTest() : store_(folder_ / "archive.sqlite"), sink_(store_) {
    EXPECT_TRUE(server_.Start());
    fetcher_.SetListener([this] { texts_.push_back(fetcher_.job()->text()); });
  }

  FetchRequest Request() const {
    FetchRequest request;
    request.base_url = server_.BaseUrl();
    request.norad_id = "99999";
    request.token = kToken;
    request.range = {"2024-03-01 00:00:00.000", "2024-03-02 00:00:00.000"};
    return request;
  }

  // Gives WaitUntil's result, false when the fetch has not ended by then.
  bool Fetch() {
    fetcher_.Start(Request(), sink_);
    return test_support::WaitUntil([this] { return !fetcher_.running(); });
  }

  // The token went in every request's Authorization header and nowhere else, and no text
  // the fetch showed holds it.
  void ExpectTokenOnlyInHeader() {
    for (const auto& request : server_.log) {
      EXPECT_TRUE(request.authorization == QByteArray("Token ") + kToken);
      EXPECT_FALSE(request.target.contains(kToken));
      EXPECT_FALSE(request.all_headers.contains(kToken));
    }
    for (const std::string& text : texts_) {
      EXPECT_EQ(text.find(kToken), std::string::npos);
    }
  }

  test_support::TempFolder folder_;
  archive::Archive store_;
  ArchiveSink sink_;
  DbTestServer server_;
  DbFetcher fetcher_;
  std::vector<std::string> texts_;
};

// A link page of 40, a 1 s throttle, a body page of 40 for the same cursor and a last link page of
// 20: the throttled request is no page, so 3 pages and 100 frames, 10 of them 64 octets long.
TEST_F(DbFetcherTest, PagesInBothFormsThroughAThrottle) {
  server_.Plan({Kind::LinkPage, Records(0, 40, "alpha")});
  server_.Plan({Kind::Throttle, {}, false, 1});
  server_.Plan({Kind::BodyPage, Records(40, 40, "beta")});
  server_.Plan({Kind::LinkPage, Records(80, 20, "gamma"), true});
  ASSERT_TRUE(Fetch());

  const FetchJob& job = *fetcher_.job();
  EXPECT_EQ(job.state(), FetchState::Finished) << job.text();
  EXPECT_EQ(job.pages(), 3);
  EXPECT_EQ(job.frames(), 100);
  EXPECT_EQ(job.not_decodable(), 10);
  EXPECT_EQ(job.counts().new_frames, 90);
  EXPECT_EQ(store_.GetSummary().receptions, 100);
  EXPECT_EQ(store_.CountDecodable(job.range()), 90);
  EXPECT_NE(std::find(texts_.begin(), texts_.end(),
                      "SatNOGS DB throttled the fetch: waiting 1 s (page 2, 40 frames so far)"),
            texts_.end());

  // Four requests: the first built from the range, the same cursor=2 request before and after the
  // throttle, then cursor=4.
  ASSERT_EQ(server_.log.size(), 4u);
  EXPECT_EQ(server_.log[0].target.toStdString(),
            "/api/telemetry/?satellite=99999&start=2024-03-01T00:00:00.000Z"
            "&end=2024-03-02T00:00:00.000Z");
  EXPECT_EQ(server_.log[1].target.toStdString(), "/api/telemetry/?cursor=2");
  EXPECT_EQ(server_.log[2].target.toStdString(), "/api/telemetry/?cursor=2");
  EXPECT_EQ(server_.log[3].target.toStdString(), "/api/telemetry/?cursor=4");
  ExpectTokenOnlyInHeader();
}

// Each case serves one good page of 5 then a failure, with a fresh sink, so each outcome text
// reports only its own 5 kept frames while the archive grows to 20.
TEST_F(DbFetcherTest, ARefusedTokenAMidPageCloseAndAServerErrorStopKeepingEarlierPages) {
  const struct {
    DbTestServer::Answer answer;
    FetchState state;
    const char* says;
  } cases[] = {
      {{Kind::Refuse, {}, false, 0, 401}, FetchState::TokenRefused, "refused the API token"},
      {{Kind::Refuse, {}, false, 0, 403}, FetchState::TokenRefused, "(HTTP 403)"},
      {{Kind::CloseMidPage, {}, false, 0, 0},
       FetchState::Failed,
       "the connection closed before the answer ended"},
      {{Kind::Status, {}, false, 0, 500}, FetchState::Failed, "page 2 failed (HTTP 500)"},
  };
  int first = 0;
  // first moves on by 5 so each round's stamps are new to the archive and add receptions.
  for (const auto& c : cases) {
    server_.Plan({Kind::BodyPage, Records(first, 5, "alpha")});
    server_.Plan(c.answer);
    ArchiveSink sink(store_);
    fetcher_.Start(Request(), sink);
    ASSERT_TRUE(test_support::WaitUntil([this] { return !fetcher_.running(); }));
    const FetchJob& job = *fetcher_.job();
    EXPECT_EQ(job.state(), c.state) << job.text();
    EXPECT_NE(job.text().find(c.says), std::string::npos) << job.text();
    EXPECT_NE(job.text().find("kept 5 frames in 1 page"), std::string::npos) << job.text();
    first += 5;
  }
  EXPECT_EQ(store_.GetSummary().receptions, 20);
  ExpectTokenOnlyInHeader();
}

// The 30 s throttle keeps the timer running when Cancel comes, and Cancel ends the job without
// returning to the event loop, so the checks follow at once.
TEST_F(DbFetcherTest, CancelDuringAThrottleKeepsWhatCame) {
  server_.Plan({Kind::LinkPage, Records(0, 7, "alpha")});
  server_.Plan({Kind::Throttle, {}, false, 30});
  fetcher_.Start(Request(), sink_);
  ASSERT_TRUE(
      test_support::WaitUntil([this] { return fetcher_.job()->state() == FetchState::Waiting; }));
  fetcher_.Cancel();
  EXPECT_EQ(fetcher_.job()->state(), FetchState::Cancelled);
  EXPECT_EQ(fetcher_.job()->text(),
            "SatNOGS DB: fetch cancelled; kept 7 frames in 1 page: 7 new, 0 already known, 0 not "
            "decodable (not 272 octets)");
  EXPECT_EQ(store_.GetSummary().receptions, 7);
}

// Covers both page forms with an extra field ignored, a null next giving no body_next, a 429's
// trimmed Retry-After and detail, and three bodies that hold no records.
TEST(ReadDbAnswer, ReadsBothPageFormsAndErrorDetails) {
  const DbAnswer list = ReadDbAnswer(
      200, "<https://h/p2>; rel=\"next\"", "",
      R"([{"timestamp":"2024-03-01T00:00:00Z","frame":"AB","observer":"x","extra":1}])");
  ASSERT_EQ(list.records.size(), 1u);
  EXPECT_EQ(list.records[0].frame_hex, "AB");
  EXPECT_EQ(list.records[0].observer, "x");
  EXPECT_EQ(list.link_header, "<https://h/p2>; rel=\"next\"");

  const DbAnswer object =
      ReadDbAnswer(200, "", "", R"({"next":"https://h/p3","results":[{"frame":"CD"}]})");
  EXPECT_EQ(object.body_next, "https://h/p3");
  EXPECT_EQ(object.records.size(), 1u);
  EXPECT_FALSE(ReadDbAnswer(200, "", "", R"({"next":null,"results":[]})").body_next);

  const DbAnswer throttled =
      ReadDbAnswer(429, "", " 12 ", R"({"detail":"Request was throttled."})");
  EXPECT_EQ(throttled.detail, "Request was throttled.");
  EXPECT_EQ(throttled.retry_after, "12");

  EXPECT_FALSE(ReadDbAnswer(200, "", "", "<html>").body_readable);
  EXPECT_FALSE(ReadDbAnswer(200, "", "", R"({"count":3})").body_readable);
  EXPECT_FALSE(ReadDbAnswer(200, "", "", "[1,2]").body_readable);
}

}  // namespace
}  // namespace orvante::fetch
