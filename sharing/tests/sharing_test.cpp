#include "sharing/sharing.h"

#include <gtest/gtest.h>

#include "sharing/tests/memory_outbox.h"

namespace orvante::sharing {
namespace {

struct CountingPoster : FramePoster {
  void Post(std::int64_t, const std::string&, const std::string&) override { ++posts; }
  int posts = 0;
};

settings::SharingKeys Keys(const char* latitude) {
  settings::SharingKeys keys;
  keys.sids = "YES";
  keys.callsign = "DL1ABC";
  keys.latitude = latitude;
  keys.longitude = "11.5";
  keys.norad_id = "99999";
  return keys;
}

const SharingTime kNow{std::chrono::sys_days(std::chrono::year(2026) / 12 / 13)};

TEST(Sharing, BadKeySendsNothingAndEveryPlaceSaysWhichKey) {
  MemoryOutbox outbox;
  outbox.Add("2026-12-13 10:00:00.000", std::string(272, 'x'));
  CountingPoster poster;
  Sharing sharing(Keys("91"), "0.1");
  sharing.Start(&outbox, poster);
  sharing.Pump(kNow);
  EXPECT_EQ(poster.posts, 0);
  EXPECT_FALSE(sharing.on());
  EXPECT_FALSE(sharing.SharesLiveFrame(272));
  EXPECT_EQ(sharing.ProblemText(),
            "Frame sharing off: LATITUDE \"91\" is not decimal degrees from -90 to 90");
  EXPECT_TRUE(sharing.check().requested);
  EXPECT_EQ(sharing.check().problems,
            std::vector<std::string>{"LATITUDE \"91\" is not decimal degrees from -90 to 90"});
}

TEST(Sharing, GoodKeysShareOnlyLiveBeaconsAndNeedTheArchive) {
  CountingPoster poster;
  Sharing without_archive(Keys("48.1"), "0.1");
  without_archive.Start(nullptr, poster);
  EXPECT_FALSE(without_archive.SharesLiveFrame(272));
  EXPECT_EQ(without_archive.check().problems,
            std::vector<std::string>{"no frame archive to keep the outbox in"});
  EXPECT_EQ(without_archive.Counts(kNow).on, false);
  Sharing unusable(Keys("48.1"), "0.1");
  MemoryOutbox unused;
  unusable.Unavailable("outbox not usable: locked");
  unusable.Start(&unused, poster);
  EXPECT_FALSE(unusable.on());
  EXPECT_EQ(unusable.ProblemText(), "Frame sharing off: outbox not usable: locked");

  MemoryOutbox outbox;
  Sharing sharing(Keys("48.1"), "0.1");
  sharing.Start(&outbox, poster);
  EXPECT_TRUE(sharing.on());
  EXPECT_EQ(sharing.ProblemText(), "");
  EXPECT_TRUE(sharing.SharesLiveFrame(272));
  EXPECT_FALSE(sharing.SharesLiveFrame(271));
  EXPECT_FALSE(sharing.SharesLiveFrame(273));
  outbox.Add("2026-12-13 10:00:00.000", std::string(272, 'x'));
  sharing.Pump(kNow);
  EXPECT_EQ(poster.posts, 1);
  EXPECT_TRUE(sharing.Counts(kNow).on);
  EXPECT_EQ(sharing.Counts(kNow).queued, 1u);
}

// Sharing paused by an answer about the address resumes when the address is changed, or
// when the user asks.
TEST(Sharing, PausedSharingResumesWithNewSettingsOrWhenAsked) {
  struct UrlPoster : FramePoster {
    void Post(std::int64_t id, const std::string& url, const std::string&) override {
      posts.emplace_back(id, url);
    }
    std::vector<std::pair<std::int64_t, std::string>> posts;
  } poster;
  MemoryOutbox outbox;
  outbox.Add("2026-12-13 10:00:00.000", std::string(272, 'x'));
  settings::SharingKeys keys = Keys("48.1");
  keys.url = "http://127.0.0.1:8080/wrong/";
  Sharing sharing(keys, "0.1");
  sharing.Start(&outbox, poster);
  sharing.Pump(kNow);
  sharing.OnAnswer(1, {404, "Not Found"}, kNow);
  sharing.Pump(kNow + std::chrono::hours(1));
  EXPECT_EQ(poster.posts.size(), 1u);
  EXPECT_EQ(sharing.Counts(kNow).paused, "404 Not Found");
  EXPECT_EQ(sharing.Counts(kNow).queued, 1u);

  sharing.RetryRefused(kNow);
  ASSERT_EQ(poster.posts.size(), 2u);
  sharing.OnAnswer(1, {405, ""}, kNow);
  EXPECT_EQ(sharing.Counts(kNow).paused, "405");

  keys.url = "http://127.0.0.1:8080/api/telemetry/";
  sharing.Configure(keys, "0.1");
  sharing.Start(&outbox, poster);
  sharing.Pump(kNow);
  ASSERT_EQ(poster.posts.size(), 3u);
  EXPECT_EQ(poster.posts[2], std::make_pair(std::int64_t{1}, *keys.url));
  EXPECT_EQ(sharing.Counts(kNow).paused, "");
}

TEST(Sharing, OffWithoutTheKeyAndSilentAboutIt) {
  CountingPoster poster;
  MemoryOutbox outbox;
  Sharing sharing(settings::SharingKeys{}, "0.1");
  sharing.Start(&outbox, poster);
  EXPECT_FALSE(sharing.on());
  EXPECT_EQ(sharing.ProblemText(), "");
  EXPECT_FALSE(sharing.check().requested);
  EXPECT_TRUE(sharing.check().problems.empty());
}

}  // namespace
}  // namespace orvante::sharing
