#include "station/archive_road.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "archive/outbox.h"

#include "archive/tests/archive_fixture.h"

namespace orvante::station {
namespace {

using archive::ArchiveFolder;
using archive::Beacon;
using archive::Stamp;

TEST(ArchiveCountText, SaysWhenOnlyTheNewestAreLoaded) {
  EXPECT_EQ(ArchiveCountText(0, 1000), "No frames in this range");
  EXPECT_EQ(ArchiveCountText(1, 1000), "1 frame in this range");
  EXPECT_EQ(ArchiveCountText(1000, 1000), "1000 frames in this range");
  EXPECT_EQ(ArchiveCountText(1001, 1000), "1001 frames in this range: the newest 1000 are loaded");
}

TEST(ArchiveRoad, AFileItCannotUseLeavesTheProgramWithoutArchiveAndSaysWhy) {
  ArchiveFolder folder;
  const std::string path = folder / "notes.txt";
  std::ofstream(path) << std::string(2000, 'x');
  ArchiveRoad road(path);
  EXPECT_FALSE(road.available());
  EXPECT_EQ(road.problem(),
            "Archive not in use: " + path + ": is not an SQLite database (file is not a database)");
  road.WriteLive(Beacon(1), Stamp(1), "127.0.0.1:8001");
  road.Settle();
  EXPECT_EQ(road.Count({}), 0);

  ArchiveRoad none("");
  EXPECT_FALSE(none.available());
  EXPECT_EQ(none.problem(), "");
}

// Read ahead while the window is made, the restore's questions about the whole archive are
// answered from that reading, the newest once, until a frame is given to the archive to
// write; another limit or range is read anew.
TEST(ArchiveRoad, TheRestoresReadingAheadAnswersUntilAFrameIsWritten) {
  ArchiveFolder folder;
  const std::string path = folder / "a.sqlite";
  const auto archive_beacons = [&path](int first, int last) {
    archive::Archive archive(path);
    archive::ArchiveWriter writer(archive, 1000);
    for (int n = first; n <= last; ++n)
      writer.Add(Beacon(n), Stamp(n), archive::Road::Batch, "x.kss");
  };
  const auto stamps = [](const std::vector<archive::StoredReception>& receptions) {
    std::vector<std::string> times;
    for (const archive::StoredReception& reception : receptions)
      times.push_back(reception.rx_time);
    return times;
  };
  ArchiveRoad road(path);
  road.ReadNewestAhead(3);
  EXPECT_FALSE(road.HasDecodable()) << "an empty archive, as read ahead";

  archive_beacons(1, 5);
  EXPECT_TRUE(road.HasDecodable()) << "an empty reading answers once";
  road.ReadNewestAhead(3);
  archive_beacons(6, 6);  // by another program: not in the reading
  EXPECT_TRUE(road.HasDecodable());
  EXPECT_EQ(road.Count({}), 5);
  EXPECT_EQ(road.Count({Stamp(2), Stamp(4)}), 2) << "another range is read";
  EXPECT_EQ(stamps(road.Newest({}, 3)), (std::vector{Stamp(3), Stamp(4), Stamp(5)}));
  EXPECT_EQ(stamps(road.Newest({}, 3)), (std::vector{Stamp(4), Stamp(5), Stamp(6)})) << "read anew";
  EXPECT_EQ(road.Count({}), 6);

  road.ReadNewestAhead(3);
  EXPECT_EQ(stamps(road.Newest({}, 2)), (std::vector{Stamp(5), Stamp(6)})) << "another limit";
  road.WriteLive(Beacon(7), Stamp(7), "127.0.0.1:8001");
  EXPECT_EQ(road.Count({}), 7) << "a frame given to the archive ends the reading";
  EXPECT_EQ(stamps(road.Newest({}, 3)), (std::vector{Stamp(5), Stamp(6), Stamp(7)}));
}

// Another program holds the archive's lock: the live frames wait on the archive's thread,
// the failure is told once, and once the lock is gone they are written and queued for
// sharing, in the order they came.
TEST(ArchiveRoad, LiveFramesWaitWhileTheArchiveFailsAndAreWrittenWhenItTakesWritesAgain) {
  ArchiveFolder folder;
  const std::string path = folder / "a.sqlite";
  ArchiveRoad road(path, 20);
  ASSERT_TRUE(road.available()) << road.problem();
  int news_calls = 0;
  road.SetOnNews([&news_calls] { ++news_calls; });
  road.WriteLive(Beacon(1), Stamp(1), "127.0.0.1:8001", true);
  road.Settle();
  EXPECT_EQ(road.problem(), "");
  EXPECT_TRUE(road.TakeNews().queued);
  EXPECT_EQ(road.last_live_write(), Stamp(1));

  archive::Archive other(path);
  other.connection().Execute("BEGIN EXCLUSIVE");
  for (int n = 2; n <= 4; ++n)
    road.WriteLive(Beacon(n), Stamp(n), "127.0.0.1:8001", true);
  road.Settle();
  const std::string problem =
      "Frames not archived: " + path + ": is locked by another program (database is locked)";
  ArchiveNews news = road.TakeNews();
  EXPECT_EQ(news.status, problem);
  EXPECT_FALSE(news.queued);
  EXPECT_EQ(road.problem(), problem);
  EXPECT_EQ(road.State().waiting, 3u);
  road.WriteLive(Beacon(5), Stamp(5), "127.0.0.1:8001", false);
  road.Settle();
  EXPECT_EQ(road.TakeNews().status, "") << "told once";
  EXPECT_EQ(road.State().waiting, 4u);
  EXPECT_EQ(road.Count({}), 1) << "reads wait for no frame that cannot be written";
  other.connection().Execute("COMMIT");

  // The retry comes by itself.
  const int calls_before = news_calls;
  for (int i = 0; i < 100 && road.State().waiting > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  road.Settle();
  EXPECT_GT(news_calls, calls_before);
  news = road.TakeNews();
  EXPECT_EQ(news.status, "Archive writable again: 4 waiting frames written");
  EXPECT_TRUE(news.queued);
  EXPECT_EQ(road.problem(), "");
  EXPECT_EQ(road.last_live_write(), Stamp(5));
  EXPECT_EQ(road.Count({}), 5);
  archive::Outbox outbox(path);
  std::vector<std::string> queued;
  for (const archive::OutboxEntry& entry : outbox.Oldest(10))
    queued.push_back(entry.rx_time);
  EXPECT_EQ(queued, (std::vector<std::string>{Stamp(1), Stamp(2), Stamp(3), Stamp(4)}));
}

// Frames wait in a bounded list, and the oldest are let go beyond the bound
// (the capture file keeps them).
TEST(ArchiveRoad, TooManyWaitingFramesLetTheOldestGo) {
  ArchiveFolder folder;
  const std::string path = folder / "a.sqlite";
  { archive::Archive made(path); }
  ArchiveRoad road(path, 20);
  ASSERT_TRUE(road.available()) << road.problem();
  // Held by another program, as a full or read-only disk would refuse it.
  archive::Archive other(path);
  other.connection().Execute("BEGIN EXCLUSIVE");
  constexpr int kMore = 5;
  for (int n = 1; n <= static_cast<int>(ArchiveRoad::kMostWaiting) + kMore; ++n)
    road.WriteLive(Beacon(n), Stamp(n), "127.0.0.1:8001");
  road.Settle();
  const ArchiveState state = road.State();
  EXPECT_EQ(state.waiting, ArchiveRoad::kMostWaiting);
  EXPECT_EQ(state.dropped, kMore);
  other.connection().Execute("COMMIT");
  for (int i = 0; i < 200 && road.State().waiting > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  road.Settle();
  EXPECT_EQ(road.Count({}), static_cast<std::int64_t>(ArchiveRoad::kMostWaiting));
  EXPECT_EQ(other.Newest({}, 1).front().rx_time,
            Stamp(static_cast<int>(ArchiveRoad::kMostWaiting) + kMore));
}

// The archive's thread reads what the station window shows; the window takes the reading
// it last made without waiting.
TEST(ArchiveRoad, StateIsReadOnTheArchivesThread) {
  ArchiveFolder folder;
  const std::string path = folder / "a.sqlite";
  ArchiveRoad road(path);
  road.WriteLive(Beacon(1), Stamp(1), "s:1");
  road.WriteLive(Beacon(1), Stamp(2), "s:1");
  road.WriteLive(std::vector<std::uint8_t>(60, 0x22), Stamp(3), "s:1");
  road.Settle();
  EXPECT_FALSE(road.State().frames) << "not read yet";
  road.Settle();
  const ArchiveState state = road.State();
  EXPECT_EQ(state.frames, 2);
  EXPECT_EQ(state.receptions, 2);
  EXPECT_EQ(state.waiting, 0u);
  EXPECT_EQ(state.last_live_write, Stamp(3));
}

// A commit of live frames names the reads they came from, once for each run of frames of one
// read and server, after the frames are in the archive; frames without a read time are not
// named.
TEST(ArchiveRoad, ACommitNamesTheReadsOfItsLiveFrames) {
  using Clock = std::chrono::steady_clock;
  ArchiveFolder folder;
  const std::string path = folder / "a.sqlite";
  ArchiveRoad road(path);
  std::vector<std::pair<std::string, Clock::time_point>> named;
  std::vector<std::int64_t> archived_then;
  std::vector<Clock::time_point> commits;
  road.SetOnLiveCommit([&](std::span<const CommittedRead> reads, Clock::time_point at) {
    for (const CommittedRead& read : reads)
      named.emplace_back(std::string(read.server), read.read_at);
    archived_then.push_back(archive::Archive(path).CountDecodable({}));
    commits.push_back(at);
  });
  const Clock::time_point first = Clock::now();
  const Clock::time_point second = first + std::chrono::milliseconds(1);
  // Held, the thread takes all five frames into one transaction.
  road.Read([&](archive::Archive&) {
    road.WriteLive(Beacon(1), Stamp(1), "a:1", false, {}, first);
    road.WriteLive(Beacon(2), Stamp(2), "a:1", false, {}, first);
    road.WriteLive(Beacon(3), Stamp(3), "b:2", false, {}, first);
    road.WriteLive(Beacon(4), Stamp(4), "b:2");
    road.WriteLive(Beacon(5), Stamp(5), "a:1", false, {}, second);
  });
  road.Settle();
  const std::vector<std::pair<std::string, Clock::time_point>> expected{
      {"a:1", first}, {"b:2", first}, {"a:1", second}};
  EXPECT_EQ(named, expected);
  ASSERT_EQ(commits.size(), 1u);
  EXPECT_EQ(archived_then.front(), 5);
  EXPECT_GE(commits.front(), first);
  EXPECT_LE(commits.front(), Clock::now());

  // Frames without a read time make no report.
  road.WriteLive(Beacon(6), Stamp(6), "a:1");
  road.Settle();
  EXPECT_EQ(commits.size(), 1u);
}

TEST(ArchiveRoad, AnImportIsWrittenInBatchesAndStopsAtAFailure) {
  ArchiveFolder folder;
  const std::string path = folder / "a.sqlite";
  ArchiveRoad road(path, 20);
  archive::Archive other(path);
  constexpr int kBatch = ArchiveRoad::kImportBatch;
  constexpr int kFrames = 2 * kBatch + kBatch / 2;
  for (int n = 1; n <= kFrames; ++n) {
    road.AddImported(Beacon(n), Stamp(n), archive::Road::KissImport, "day.kss");
  }
  // Every use of the road sees the import's frames so far, another program the batches.
  EXPECT_EQ(road.Count({}), kFrames);
  EXPECT_EQ(other.CountDecodable({}), 2 * kBatch) << "two whole batches so far";
  EXPECT_EQ(road.FinishImport(), "");
  EXPECT_EQ(other.CountDecodable({}), kFrames);

  other.connection().Execute("BEGIN EXCLUSIVE");
  for (int n = kFrames + 1; n <= kFrames + 1000; ++n) {
    road.AddImported(Beacon(n), Stamp(n), archive::Road::SatnogsImport, "pass.csv");
  }
  EXPECT_NE(road.FinishImport().find("is locked by another program"), std::string::npos);
  other.connection().Execute("COMMIT");
  EXPECT_EQ(road.Count({}), kFrames);
  EXPECT_EQ(road.FinishImport(), "") << "told once";

  // The next import is written again, and a live frame in the middle of it goes in with it.
  road.AddImported(Beacon(1), Stamp(1), archive::Road::KissImport, "again.kss");
  for (int n = kFrames + 1; n <= kFrames + 600; ++n)
    road.AddImported(Beacon(n), Stamp(n), archive::Road::KissImport, "again.kss");
  road.WriteLive(Beacon(0), Stamp(0), "127.0.0.1:8001");
  road.Settle();
  EXPECT_EQ(road.problem(), "");
  EXPECT_EQ(other.CountDecodable({}), kFrames + 601) << "committed with the live frame";
  EXPECT_EQ(road.FinishImport(), "");
}

TEST(ArchiveRoad, AnImportWaitingForItsThreadLetsTheWindowAnswer) {
  ArchiveFolder folder;
  const std::string path = folder / "a.sqlite";
  ArchiveRoad road(path, 10000);
  // Another program holds the archive: the import's thread waits, and the import behind it.
  archive::Archive other(path);
  other.connection().Execute("BEGIN EXCLUSIVE");
  int calls = 0;
  road.SetWhileWaiting([&] {
    if (++calls > 1) return;
    other.connection().Execute("COMMIT");
    // A live frame comes in meanwhile: written at once, and the import's frames before it.
    road.WriteLive(Beacon(0), Stamp(0), "127.0.0.1:8001");
  });
  // More than the frames in flight to the thread.
  constexpr int kFrames = static_cast<int>(archive::ArchiveWriter::kGroupFrames) + 3000;
  for (int n = 1; n <= kFrames; ++n)
    road.AddImported(Beacon(n), Stamp(n), archive::Road::KissImport, "day.kss");
  EXPECT_GE(calls, 1);
  EXPECT_EQ(road.FinishImport(), "");
  EXPECT_EQ(road.Count({}), kFrames + 1);
  EXPECT_EQ(other.CountDecodable({}), kFrames + 1);
}

}  // namespace
}  // namespace orvante::station
