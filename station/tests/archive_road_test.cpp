#include "station/archive_road.h"

#include <gtest/gtest.h>

#include <fstream>

#include "archive/tests/archive_fixture.h"

namespace orvante::station {
namespace {

using archive::ArchiveFolder;
using archive::Beacon;
using archive::Stamp;

TEST(ArchivePath, FollowsTheArchiveSetting) {
  const struct {
    std::optional<std::string> setting;
    const char* path;
  } cases[] = {
      {std::nullopt, "/opt/orvante/orvante_archive.sqlite"},
      {"", "/opt/orvante/orvante_archive.sqlite"},
      {"NO", ""},
      {"no", ""},
      {"/home/op/Frames.sqlite", "/home/op/Frames.sqlite"},
      {"data/frames.sqlite", "/opt/orvante/data/frames.sqlite"},
      {"NOTES.sqlite", "/opt/orvante/NOTES.sqlite"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ArchivePath(c.setting, "/opt/orvante"), c.path);
}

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
  EXPECT_EQ(road.WriteLive(Beacon(1), Stamp(1), "127.0.0.1:8001"), "");
  EXPECT_EQ(road.Count({}), 0);

  ArchiveRoad none("");
  EXPECT_FALSE(none.available());
  EXPECT_EQ(none.problem(), "");
}

TEST(ArchiveRoad, TellsAFailingWriteOnceAndRecovers) {
  ArchiveFolder folder;
  const std::string path = folder / "a.sqlite";
  ArchiveRoad road(path, 20);
  ASSERT_TRUE(road.available()) << road.problem();
  EXPECT_EQ(road.WriteLive(Beacon(1), Stamp(1), "127.0.0.1:8001"), "");

  archive::Archive other(path);
  other.connection().Execute("BEGIN EXCLUSIVE");
  const std::string told = road.WriteLive(Beacon(2), Stamp(2), "127.0.0.1:8001");
  EXPECT_EQ(told,
            "Frames not archived: " + path + ": is locked by another program (database is locked)");
  EXPECT_EQ(road.WriteLive(Beacon(3), Stamp(3), "127.0.0.1:8001"), "") << "told once";
  EXPECT_EQ(road.problem(), told);
  other.connection().Execute("COMMIT");

  EXPECT_EQ(road.WriteLive(Beacon(4), Stamp(4), "127.0.0.1:8001"), "");
  EXPECT_EQ(road.problem(), "");
  EXPECT_EQ(road.Count({}), 2);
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
  EXPECT_EQ(road.WriteLive(Beacon(0), Stamp(0), "127.0.0.1:8001"), "");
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
  std::string live_told = "not called";
  road.SetWhileWaiting([&] {
    if (++calls > 1) return;
    other.connection().Execute("COMMIT");
    // A live frame comes in meanwhile: written at once, and the import's frames before it.
    live_told = road.WriteLive(Beacon(0), Stamp(0), "127.0.0.1:8001");
  });
  constexpr int kFrames = 3000;
  for (int n = 1; n <= kFrames; ++n)
    road.AddImported(Beacon(n), Stamp(n), archive::Road::KissImport, "day.kss");
  EXPECT_GE(calls, 1);
  EXPECT_EQ(live_told, "");
  EXPECT_EQ(road.FinishImport(), "");
  EXPECT_EQ(road.Count({}), kFrames + 1);
  EXPECT_EQ(other.CountDecodable({}), kFrames + 1);
}

}  // namespace
}  // namespace orvante::station
