/*
 * Drives FetchJob through scripted database answers with no network. Each test calls Start, feeds
 * DbAnswer values built by Page and Status to OnAnswer (and calls OnWaited after a Wait step),
 * then checks the returned FetchStep, the job's state, counters and text, and what the ArchiveSink
 * stored in a throwaway SQLite archive. The fixture gives every test a fresh folder, archive and
 * sink. A test that runs a second job over the same archive makes a sink of its own for it.
 */
#include "fetch/fetch_job.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace orvante::fetch {
namespace {

// ExpectNoToken searches the job's text for this exact string, so no expected message may contain
// it.
constexpr const char* kToken = "0123456789abcdef0123456789abcdef01234567";

// Octet k is (7k + seed) mod 256 in lowercase hex, so seed 1 gives "01080f…". The same length and
// seed repeat a frame exactly, and seeds below 256 differ in the first octet.
std::string FrameHex(std::size_t octets, int seed) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (std::size_t k = 0; k < octets; ++k) {
    const auto value = static_cast<unsigned>((static_cast<int>(k) * 7 + seed) & 0xFF);
    hex += kDigits[value >> 4];
    hex += kDigits[value & 15];
  }
  return hex;
}

// A 200 answer. The next page is named by the Link header, by the body's "next", or by neither,
// and with neither the job ends as Done.
DbAnswer Page(std::vector<DbRecord> records, std::string link = {},
              std::optional<std::string> body_next = std::nullopt) {
  DbAnswer answer;
  answer.status = 200;
  answer.records = std::move(records);
  answer.link_header = std::move(link);
  answer.body_next = std::move(body_next);
  return answer;
}

// An error answer carrying only a status and an optional "detail" text, with no records.
DbAnswer Status(int status, std::string detail = {}) {
  DbAnswer answer;
  answer.status = status;
  answer.detail = std::move(detail);
  return answer;
}

class FetchJobTest : public ::testing::Test {
 protected:
  // Members are built in declaration order: the archive file inside the temp folder, then the sink
  // that writes into that archive.
  FetchJobTest() : store_(folder_ / "archive.sqlite"), sink_(store_) {}

  // An https base lets the token go out. The bounds are in the kept stamp form, and the job turns
  // them into the database's ISO form in the first URL.
  FetchRequest Request() {
    FetchRequest request;
    request.base_url = "https://db.example.org/api/";
    request.norad_id = "99999";
    request.token = kToken;
    request.range = {"2024-03-01 00:00:00.000", "2024-03-02 00:00:00.000"};
    return request;
  }

  void ExpectNoToken(const FetchJob& job) {
    EXPECT_EQ(job.text().find(kToken), std::string::npos) << job.text();
  }

  test_support::TempFolder folder_;
  archive::Archive store_;
  ArchiveSink sink_;
};

// Page 1 names page 2 by a Link header. Page 2 is throttled once, retried, and then names page 3
// by the body's "next". Page 3 names nothing and ends the job.
TEST_F(FetchJobTest, FollowsBothNextFormsThroughAThrottleAndArchivesEveryFrame) {
  FetchJob job(Request(), sink_);
  FetchStep step = job.Start();
  ASSERT_EQ(step.kind, FetchStep::Kind::Get);
  EXPECT_EQ(step.url,
            "https://db.example.org/api/telemetry/?satellite=99999"
            "&start=2024-03-01T00:00:00.000Z&end=2024-03-02T00:00:00.000Z");

  step = job.OnAnswer(Page({{"2024-03-01T01:00:00Z", FrameHex(272, 1), "alpha"},
                            {"2024-03-01T01:00:10Z", FrameHex(30, 2), "alpha"}},
                           R"(<https://db.example.org/api/telemetry/?cursor=2>; rel="next")"));
  ASSERT_EQ(step.kind, FetchStep::Kind::Get);
  EXPECT_EQ(step.url, "https://db.example.org/api/telemetry/?cursor=2");
  // The page number names the page about to be fetched, and the frame count covers pages already
  // stored.
  EXPECT_EQ(job.text(), "SatNOGS DB: fetching page 2, 2 frames so far");

  step = job.OnAnswer(Status(429, "Request was throttled. Expected available in 3 seconds."));
  ASSERT_EQ(step.kind, FetchStep::Kind::Wait);
  EXPECT_EQ(step.wait_seconds, 3);
  EXPECT_EQ(job.text(), "SatNOGS DB throttled the fetch: waiting 3 s (page 2, 2 frames so far)");
  // The wait ends by retrying the throttled URL, not by moving on.
  step = job.OnWaited();
  ASSERT_EQ(step.kind, FetchStep::Kind::Get);
  EXPECT_EQ(step.url, "https://db.example.org/api/telemetry/?cursor=2");

  // The second frame of this page is the first page's first, seen by another observer.
  step = job.OnAnswer(Page({{"2024-03-01T02:00:00Z", FrameHex(272, 3), "beta"},
                            {"2024-03-01T02:00:05Z", FrameHex(272, 1), "beta"}},
                           {}, "https://db.example.org/api/telemetry/?cursor=3"));
  ASSERT_EQ(step.kind, FetchStep::Kind::Get);
  // This is the only timestamp with a fraction. Its .250 survives as the archive's last time.
  step = job.OnAnswer(Page({{"2024-03-01T03:00:00.250Z", FrameHex(272, 4), "gamma"}}));
  EXPECT_EQ(step.kind, FetchStep::Kind::Done);
  EXPECT_EQ(job.state(), FetchState::Finished);
  EXPECT_EQ(job.pages(), 3);
  EXPECT_EQ(job.frames(), 5);
  // The 30-octet frame of page 1 is counted but is not decodable.
  EXPECT_EQ(job.not_decodable(), 1);
  EXPECT_EQ(job.text(),
            "SatNOGS DB: fetched 5 frames in 3 pages: 3 new, 1 already known, 1 not decodable "
            "(not 272 octets)");

  const archive::Summary summary = store_.GetSummary();
  // The repeated seed-1 frame is stored once, so 5 sightings leave 4 frames.
  EXPECT_EQ(summary.frames, 5 - 1);
  EXPECT_EQ(summary.not_decodable_frames, 1);
  // Every sighting is a reception, including the repeated frame seen by beta.
  EXPECT_EQ(summary.receptions, 5);
  EXPECT_EQ(summary.last, "2024-03-01 03:00:00.250");
  EXPECT_EQ(store_.CountDecodable(job.range()), 4);
  // Each of the three observer names is recorded once as a source.
  EXPECT_EQ(store_.connection().QueryInteger(
                "SELECT COUNT(*) FROM sources WHERE road = 5 AND name IN ('alpha','beta','gamma')"),
            3);
}

// The second job sees the same frame from the same observer, so it counts the frame as known and
// adds no reception.
TEST_F(FetchJobTest, AFrameAlreadyArchivedCountsAsKnown) {
  FetchJob first(Request(), sink_);
  first.Start();
  first.OnAnswer(Page({{"2024-03-01T01:00:00Z", FrameHex(272, 1), "alpha"}}));
  ArchiveSink sink(store_);
  FetchJob again(Request(), sink);
  again.Start();
  again.OnAnswer(Page({{"2024-03-01T01:00:00Z", FrameHex(272, 1), "alpha"}}));
  EXPECT_EQ(again.counts().new_frames, 0);
  EXPECT_EQ(again.counts().known_frames, 1);
  EXPECT_EQ(again.counts().new_receptions, 0);
}

// In each case the first page stores one fresh frame and names page 2. The case's answer then ends
// the job, and the frame counts survive in the text and in the archive.
TEST_F(FetchJobTest, EndsOnRefusalFailureAndCancelKeepingEarlierPages) {
  const struct {
    DbAnswer answer;
    FetchState state;
    const char* text;
  } cases[] = {
      {Status(401), FetchState::TokenRefused,
       "SatNOGS DB refused the API token (HTTP 401): check SATNOGS_DB_TOKEN in conf.ini; kept 1 "
       "frame in 1 page: 1 new, 0 already known, 0 not decodable (not 272 octets)"},
      {Status(403, "Invalid token."), FetchState::TokenRefused, nullptr},
      {Status(502), FetchState::Failed,
       "SatNOGS DB: page 2 failed (HTTP 502); kept 1 frame in 1 page: 1 new, 0 already known, 0 "
       "not decodable (not 272 octets)"},
      {[] {
         // No HTTP answer at all; the transport text appears in the failure message.
         DbAnswer a;
         a.transport_failed = true;
         a.transport_text = "the connection closed before the answer ended";
         return a;
       }(),
       FetchState::Failed,
       "SatNOGS DB: page 2 failed (the connection closed before the answer ended); kept 1 frame "
       "in 1 page: 1 new, 0 already known, 0 not decodable (not 272 octets)"},
      {[] {
         // A 200 whose body could not be read is a failure, not an empty last page.
         DbAnswer a = Page({});
         a.body_readable = false;
         return a;
       }(),
       FetchState::Failed, nullptr},
  };
  // The seed is raised before each use, so the cases store distinct frames with seeds 11 to 15.
  int seed = 10;
  for (const auto& c : cases) {
    ArchiveSink sink(store_);
    FetchJob job(Request(), sink);
    job.Start();
    job.OnAnswer(Page({{"2024-03-01T01:00:00Z", FrameHex(272, ++seed), "alpha"}}, {},
                      "https://db.example.org/api/telemetry/?page=2"));
    EXPECT_EQ(job.OnAnswer(c.answer).kind, FetchStep::Kind::Done);
    EXPECT_EQ(job.state(), c.state) << job.text();
    if (c.text) {
      EXPECT_EQ(job.text(), c.text);
    }
    EXPECT_EQ(job.counts().new_frames, 1);
    ExpectNoToken(job);
  }
  // One stored frame per case: every kind of ending keeps the pages that came before it.
  EXPECT_EQ(store_.GetSummary().frames, 5);

  // The job is cancelled while page 2 is still pending.
  FetchJob cancelled(Request(), sink_);
  cancelled.Start();
  cancelled.OnAnswer(Page({{"2024-03-01T01:00:00Z", FrameHex(272, 99), "alpha"}}, {},
                          "https://db.example.org/api/telemetry/?page=2"));
  EXPECT_EQ(cancelled.Cancel().kind, FetchStep::Kind::Done);
  EXPECT_EQ(cancelled.state(), FetchState::Cancelled);
  EXPECT_EQ(cancelled.frames(), 1);
  // An answer arriving after the cancel changes nothing.
  EXPECT_EQ(cancelled.OnAnswer(Page({{"2024-03-01T01:00:00Z", FrameHex(272, 98), "x"}})).kind,
            FetchStep::Kind::Done);
  EXPECT_EQ(cancelled.frames(), 1);
}

// Plain http to a host that is not loopback ends the job at Start without any Get.
TEST_F(FetchJobTest, RefusesToSendTheTokenAnywhereButTheDatabase) {
  FetchRequest plain = Request();
  plain.base_url = "http://db.example.org/api/";
  FetchJob job(plain, sink_);
  EXPECT_EQ(job.Start().kind, FetchStep::Kind::Done);
  EXPECT_EQ(job.state(), FetchState::Failed);

  // An empty token ends the job too, with a message pointing at conf.ini.
  FetchRequest no_token = Request();
  no_token.token.clear();
  FetchJob without(no_token, sink_);
  without.Start();
  EXPECT_EQ(without.text(), "SatNOGS DB: SATNOGS_DB_TOKEN is not set in conf.ini");

  // A next link on another host is refused, even over https.
  FetchJob elsewhere(Request(), sink_);
  elsewhere.Start();
  elsewhere.OnAnswer(Page({}, R"(<https://other.example.org/api/telemetry/?page=2>; rel="next")"));
  EXPECT_EQ(elsewhere.state(), FetchState::Failed);
  EXPECT_NE(elsewhere.text().find("elsewhere"), std::string::npos);

  // A next link on the same host but over plain http is refused as well.
  FetchJob downgraded(Request(), sink_);
  downgraded.Start();
  downgraded.OnAnswer(Page({}, R"(<http://db.example.org/api/telemetry/?page=2>; rel="next")"));
  EXPECT_EQ(downgraded.state(), FetchState::Failed);
}

// A throttle text that names no time falls back to kDefaultThrottleSeconds.
TEST_F(FetchJobTest, SkipsUnreadableRecordsAndWaitsAMinuteWhenTheThrottleNamesNoTime) {
  FetchJob job(Request(), sink_);
  job.Start();
  FetchStep step = job.OnAnswer(Status(429, "Request was throttled."));
  EXPECT_EQ(step.wait_seconds, FetchJob::kDefaultThrottleSeconds);
  job.OnWaited();
  // Hex that is not hex and an empty frame both count as unreadable. The unparseable "later" time
  // still keeps its frame, with an unknown receive time.
  job.OnAnswer(Page({{"2024-03-01T01:00:00Z", "not hex", "alpha"},
                     {"2024-03-01T01:00:00Z", "", "alpha"},
                     {"later", FrameHex(272, 5), "alpha"}}));
  EXPECT_EQ(job.state(), FetchState::Finished);
  EXPECT_EQ(job.unreadable(), 2);
  EXPECT_EQ(job.frames(), 1);
  EXPECT_EQ(store_.GetSummary().unknown_time_receptions, 1);
}

}  // namespace
}  // namespace orvante::fetch
