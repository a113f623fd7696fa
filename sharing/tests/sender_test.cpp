/*
 * Drives a Sender with a MemoryOutbox and a poster that only records what it is given. Each test
 * answers requests by hand through OnAnswer and reads the outcome from the recorded posts, the
 * outbox rows and Counts. Time is passed to every call, so a test can cross a retry time or UTC
 * midnight simply by adding to now.
 */
#include "sharing/sender.h"

#include <gtest/gtest.h>

#include "sharing/tests/memory_outbox.h"

namespace orvante::sharing {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

struct SentPost {
  std::int64_t id;
  std::string url;
  std::string body;
};

struct RecordingPoster : FramePoster {
  void Post(std::int64_t id, const std::string& url, const std::string& body) override {
    posts.push_back({id, url, body});
  }
  std::vector<SentPost> posts;
};

// A fixed UTC day at the given time, so a test can stand just before midnight.
SharingTime At(int hour, int minute, int second) {
  using namespace std::chrono;
  return SharingTime(sys_days(year(2026) / 12 / 13) + hours(hour) + std::chrono::minutes(minute) +
                     std::chrono::seconds(second));
}

SharingSettings TestSettings() {
  SharingSettings settings;
  settings.url = "http://127.0.0.1:9/api/";
  settings.callsign = "DL1ABC";
  settings.norad_id = 99999;
  return settings;
}

struct SenderTest : testing::Test {
  // Frame n gets second n in its timestamp and octets "F" followed by n; for n up to 9 the stamp
  // keeps its 23 characters. Ids count up from 1 in call order.
  std::int64_t Receive(int n) {
    return outbox.Add("2026-12-13 10:00:0" + std::to_string(n) + ".000", "F" + std::to_string(n));
  }

  std::vector<std::int64_t> PostedIds() const {
    std::vector<std::int64_t> ids;
    for (const SentPost& post : poster.posts)
      ids.push_back(post.id);
    return ids;
  }

  SharingSettings settings = TestSettings();
  MemoryOutbox outbox;
  RecordingPoster poster;
  // A limit of two makes the in-flight cap visible with only a handful of frames.
  Sender sender{settings, "0.1", outbox, poster, 2};
  SharingTime now = At(10, 0, 0);
};

TEST_F(SenderTest, SendsOldestFirstWithAFewInFlight) {
  for (int n = 1; n <= 5; ++n)
    Receive(n);
  // Only ids 1 and 2 go out; the frame field "4631" is the octets "F1" in hex.
  sender.Pump(now);
  EXPECT_EQ(PostedIds(), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(poster.posts[0].url, "http://127.0.0.1:9/api/");
  EXPECT_NE(poster.posts[0].body.find("timestamp=2026-12-13T10%3A00%3A01.000Z&frame=4631&"),
            std::string::npos);
  // With both places taken, a second Pump posts nothing.
  sender.Pump(now);
  EXPECT_EQ(poster.posts.size(), 2u);

  // The answer for id 2 frees a place, and OnAnswer fills it with id 3 while id 1 is still out.
  sender.OnAnswer(2, {201, "created"}, now);
  EXPECT_EQ(PostedIds(), (std::vector<std::int64_t>{1, 2, 3}));
  sender.OnAnswer(1, {200, ""}, now);
  // Each delivery pumps again, so ids 4 and 5 are posted in turn before their answers arrive.
  sender.OnAnswer(3, {200, ""}, now);
  sender.OnAnswer(4, {200, ""}, now);
  sender.OnAnswer(5, {200, ""}, now);
  EXPECT_EQ(PostedIds(), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(outbox.rows.empty());
  const SharingCounts counts = sender.Counts(now);
  EXPECT_TRUE(counts.on);
  EXPECT_EQ(counts.queued, 0u);
  EXPECT_EQ(counts.delivered_today, 5u);
  EXPECT_EQ(counts.last_answer, "200");
  EXPECT_FALSE(counts.next_retry.has_value());
}

TEST_F(SenderTest, AnswersDecideBetweenDeliveredRejectedAndRetried) {
  struct Case {
    PostAnswer answer;
    const char* outcome;  // "delivered", "rejected", "paused" or "retried"
    const char* last_answer;
  };
  // Each case uses a fresh sender with the default limit, so one frame and one answer alone decide
  // the outcome.
  const Case cases[] = {
      {{200, "ok"}, "delivered", "200"},
      {{204, ""}, "delivered", "204"},
      {{299, ""}, "delivered", "299"},
      {{400, "bad frame"}, "rejected", "400 bad frame"},
      {{404, "no such"}, "paused", "404 no such"},
      {{405, ""}, "paused", "405"},
      {{401, "who?"}, "paused", "401 who?"},
      {{403, "forbidden"}, "paused", "403 forbidden"},
      {{410, "gone"}, "rejected", "410 gone"},
      {{499, ""}, "rejected", "499"},
      {{408, "slow"}, "retried", "408 slow"},
      {{429, "too many"}, "retried", "429 too many"},
      {{500, "oops"}, "retried", "500 oops"},
      {{503, ""}, "retried", "503"},
      {{301, "moved"}, "retried", "301 moved"},
      {{0, "Connection refused"}, "retried", "no answer: Connection refused"},
  };
  for (const Case& c : cases) {
    MemoryOutbox box;
    RecordingPoster sent;
    Sender one(settings, "0.1", box, sent);
    const std::int64_t id = box.Add("2026-12-13 10:00:00.000", "F");
    one.Pump(now);
    one.OnAnswer(id, c.answer, now);
    const SharingCounts counts = one.Counts(now);
    EXPECT_EQ(counts.last_answer, c.last_answer);
    // A removed row was delivered, a row with a status was rejected, and a waiting row is paused
    // or retried depending on the pause text.
    const std::string outcome = box.rows.empty()              ? "delivered"
                                : box.rows.at(id).status != 0 ? "rejected"
                                : !counts.paused.empty()      ? "paused"
                                                              : "retried";
    EXPECT_EQ(outcome, c.outcome) << c.answer.status;
    EXPECT_EQ(counts.delivered_today, outcome == "delivered" ? 1u : 0u);
    EXPECT_EQ(counts.failed, outcome == "rejected" ? 1u : 0u);
    EXPECT_EQ(counts.queued, outcome == "retried" || outcome == "paused" ? 1u : 0u);
    EXPECT_EQ(counts.paused, outcome == "paused" ? c.last_answer : "") << c.answer.status;
    EXPECT_EQ(counts.next_retry.has_value(), outcome == "retried") << c.answer.status;
    // A rejected frame is never sent again; a retried one only when its time comes.
    one.Pump(now + minutes(1));
    // Example: a 500 sets the retry 30 s ahead, so a Pump one minute later sends the frame a
    // second time. A 301 is retried the same way.
    EXPECT_EQ(sent.posts.size(), outcome == "retried" ? 2u : 1u) << c.answer.status;
  }
}

// A wrong path or a refused sender would refuse every frame alike: the backlog stays, sharing
// waits for the user, and resumes in order.
TEST_F(SenderTest, AnswerAboutTheAddressPausesWithTheBacklogKeptUntilTheUserAsks) {
  for (int n = 1; n <= 5; ++n)
    Receive(n);
  sender.Pump(now);
  // The 404 pauses sharing while id 2 is still in flight; its 201 delivers id 2, but the Pump
  // inside OnAnswer sends nothing, and neither does one an hour later.
  sender.OnAnswer(1, {404, "Not Found"}, now);
  sender.OnAnswer(2, {201, ""}, now);  // in flight before the pause; the server took it
  sender.Pump(now + minutes(60));
  EXPECT_EQ(PostedIds(), (std::vector<std::int64_t>{1, 2}));
  SharingCounts counts = sender.Counts(now);
  EXPECT_EQ(counts.paused, "404 Not Found");
  // Frames 1, 3, 4 and 5 remain waiting: a pause keeps them queued, not failed.
  EXPECT_EQ(counts.queued, 4u);
  EXPECT_EQ(counts.failed, 0u);
  EXPECT_FALSE(counts.next_retry.has_value());
  EXPECT_EQ(counts.last_error, "404 Not Found");

  sender.RetryRefused(now + minutes(61));
  // RetryRefused starts with the oldest waiting frame, so id 1 goes out again before id 3.
  EXPECT_EQ(PostedIds(), (std::vector<std::int64_t>{1, 2, 1, 3}));
  // Each delivery pumps again, so ids 4 and 5 are already in flight when the loop answers them.
  for (std::int64_t id : {1, 3, 4, 5})
    sender.OnAnswer(id, {201, ""}, now + minutes(61));
  EXPECT_TRUE(outbox.rows.empty());
  counts = sender.Counts(now + minutes(61));
  EXPECT_EQ(counts.paused, "");
  EXPECT_EQ(counts.delivered, 5u);
}

TEST_F(SenderTest, RetryRefusedSendsRejectedFramesAgainAndSkipsTheRetryWait) {
  for (int n = 1; n <= 3; ++n)
    Receive(n);
  sender.Pump(now);
  // The rejection frees a place that id 3 takes at once; the 500 for id 2 then sets a retry time.
  sender.OnAnswer(1, {400, "bad frame"}, now);
  sender.OnAnswer(2, {500, "busy"}, now);
  EXPECT_EQ(sender.Counts(now).failed, 1u);
  EXPECT_TRUE(sender.Counts(now).next_retry.has_value());
  // Id 1 waits again and, with the retry time ignored, takes the one free place beside id 3, while
  // id 2 stays waiting.
  sender.RetryRefused(now);
  EXPECT_EQ(PostedIds(), (std::vector<std::int64_t>{1, 2, 3, 1}));
  const SharingCounts counts = sender.Counts(now);
  EXPECT_EQ(counts.failed, 0u);
  // queued counts the frames in flight too, because WaitingCount counts every row that is not
  // rejected.
  EXPECT_EQ(counts.queued, 3u);
  EXPECT_FALSE(counts.next_retry.has_value());
}

TEST_F(SenderTest, RejectionKeepsStatusAndTheFirst200CharactersOnOneLine) {
  Receive(1);
  Receive(2);
  sender.Pump(now);
  const std::string answer = "line one\r\n" + std::string(300, 'x');
  sender.OnAnswer(1, {400, answer}, now);
  EXPECT_EQ(outbox.rows.at(1).status, 400);
  // The CR and LF become two blanks and count among the 200 characters, which leaves room for 190
  // of the x's.
  EXPECT_EQ(outbox.rows.at(1).answer, "line one  " + std::string(190, 'x'));
  // The next frame goes on at once: the server is there.
  sender.OnAnswer(2, {201, ""}, now);
  EXPECT_EQ(sender.Counts(now).failed, 1u);
  EXPECT_EQ(sender.Counts(now).queued, 0u);
}

TEST(SenderAnswers, KeptAnswerCountsCharactersNotOctets) {
  std::string umlauts;
  for (int i = 0; i < 201; ++i)
    umlauts += "\xC3\xA4";
  // 201 two-octet characters are cut to 200 characters, which is 400 octets.
  EXPECT_EQ(KeptAnswer(umlauts), umlauts.substr(0, 400));
  // Tab and DEL both become blanks.
  EXPECT_EQ(KeptAnswer("a\tb\x7F"), "a b ");
}

TEST_F(SenderTest, BackOffDoublesFrom30SecondsTo30MinutesAndASuccessEndsIt) {
  Receive(1);
  sender.Pump(now);
  // Each wait doubles the one before it until 1920 s would pass the cap; from then on it is
  // clipped to 1800 s and stays there.
  const seconds expected[] = {seconds(30),  seconds(60),  seconds(120),  seconds(240),
                              seconds(480), seconds(960), seconds(1800), seconds(1800)};
  for (const seconds wait : expected) {
    const std::size_t posts = poster.posts.size();
    // Every answer after the first arrives just as the retry time is reached, so each one starts a
    // new failed round.
    sender.OnAnswer(1, {500, ""}, now);
    ASSERT_EQ(sender.Counts(now).next_retry, now + wait);
    // One millisecond before the retry time the frame is still held back.
    sender.Pump(now + wait - std::chrono::milliseconds(1));
    EXPECT_EQ(poster.posts.size(), posts);
    now += wait;
    sender.Pump(now);
    ASSERT_EQ(poster.posts.size(), posts + 1);
  }
  sender.OnAnswer(1, {200, ""}, now);
  EXPECT_FALSE(sender.Counts(now).next_retry.has_value());
  Receive(2);
  sender.Pump(now);
  // After a success, the next failure waits the first 30 s again.
  sender.OnAnswer(2, {500, ""}, now);
  EXPECT_EQ(sender.Counts(now).next_retry, now + seconds(30));
}

TEST_F(SenderTest, RequestsFailingTogetherMoveTheRetryOnceAndTheOldestGoesFirstAgain) {
  for (int n = 1; n <= 3; ++n)
    Receive(n);
  sender.Pump(now);
  sender.OnAnswer(1, {0, "timed out"}, now);
  // The second timeout arrives while the first one's retry time still lies ahead, so it leaves
  // that time alone.
  sender.OnAnswer(2, {0, "timed out"}, now + seconds(1));
  EXPECT_EQ(sender.Counts(now).next_retry, now + seconds(30));
  EXPECT_EQ(sender.Counts(now).queued, 3u);
  // At the retry time both places are filled again oldest first, so ids 1 and 2 are resent and id
  // 3 keeps waiting.
  sender.Pump(now + seconds(30));
  EXPECT_EQ(PostedIds(), (std::vector<std::int64_t>{1, 2, 1, 2}));
  sender.OnAnswer(1, {0, "timed out"}, now + seconds(30));
  // This failure is the second round: 60 s counted from its own time, which is 30 s, gives now
  // plus 90 s.
  EXPECT_EQ(sender.Counts(now).next_retry, now + seconds(90));
}

TEST_F(SenderTest, DeliveredTodayStartsAgainAtUtcMidnight) {
  Receive(1);
  Receive(2);
  // One second before UTC midnight; the 200 counts for this day.
  now = At(23, 59, 59);
  sender.Pump(now);
  sender.OnAnswer(1, {200, ""}, now);
  EXPECT_EQ(sender.Counts(now).delivered_today, 1u);
  // One second later the day has changed, so Counts shows zero although the stored count still
  // holds 1.
  EXPECT_EQ(sender.Counts(now + seconds(1)).delivered_today, 0u);
  // The first delivery of the new day restarts the count at 1.
  sender.OnAnswer(2, {200, ""}, now + seconds(2));
  EXPECT_EQ(sender.Counts(now + seconds(2)).delivered_today, 1u);
}

TEST_F(SenderTest, UnknownAnswersChangeNothing) {
  Receive(1);
  sender.Pump(now);
  // Id 7 was never posted: the answer is dropped before any state changes, and frame 1 stays in
  // flight.
  sender.OnAnswer(7, {500, ""}, now);
  EXPECT_EQ(sender.InFlight(), 1u);
  EXPECT_FALSE(sender.Counts(now).next_retry.has_value());
  EXPECT_EQ(sender.Counts(now).last_answer, "");
}

TEST_F(SenderTest, CountsTellTheDeliveriesAndTheLastAnswerThatDidNotDeliver) {
  for (int n = 1; n <= 4; ++n)
    Receive(n);
  sender.Pump(now);
  sender.OnAnswer(1, {201, ""}, now);
  // The rejection and the failure that follow the delivery both leave last_delivery at the
  // delivery's time.
  sender.OnAnswer(2, {400, "no such satellite"}, now + seconds(1));
  // The retry is counted from this failure's time of 2 s, so it falls at 32 s. Rows 3 and 4 remain
  // queued.
  sender.OnAnswer(3, {0, "Connection refused"}, now + seconds(2));
  SharingCounts counts = sender.Counts(now + seconds(2));
  EXPECT_EQ(counts.queued, 2u);
  EXPECT_EQ(counts.delivered, 1u);
  EXPECT_EQ(counts.failed, 1u);
  EXPECT_EQ(counts.last_delivery, now);
  EXPECT_EQ(counts.last_error, "no answer: Connection refused");
  EXPECT_EQ(counts.last_error_time, now + seconds(2));
  EXPECT_EQ(counts.next_retry, now + seconds(32));

  // At 32 s only id 3 goes out again, because id 4 still holds the other place.
  sender.Pump(now + seconds(32));
  sender.OnAnswer(3, {200, ""}, now + seconds(33));
  counts = sender.Counts(now + seconds(33));
  EXPECT_EQ(counts.delivered, 2u);
  EXPECT_EQ(counts.last_delivery, now + seconds(33));
  EXPECT_EQ(counts.last_answer, "200");
  EXPECT_EQ(counts.last_error, "no answer: Connection refused") << "kept after a success";
  // The delivery clears the retry time.
  EXPECT_FALSE(counts.next_retry.has_value());
}

}  // namespace
}  // namespace orvante::sharing
