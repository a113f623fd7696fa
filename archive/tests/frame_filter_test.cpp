#include "archive/frame_filter.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>

#include "archive/archive.h"
#include "archive/schema.h"
#include "archive/tests/archive_fixture.h"

namespace orvante::archive {
namespace {

constexpr int kFolded = static_cast<int>(FrameFilter::kFilterFrom) + 20000;

// An archive as the program wrote it before the filter (the schema's first four steps), its
// frame hashes all moved: kFolded frames of random octets, then beacons 1 to 100.
void WriteFourthVersion(const std::string& path) {
  Connection old(path, true);
  old.Execute("PRAGMA page_size = 16384; PRAGMA journal_mode = WAL; BEGIN");
  for (int step = 0; step < 4; ++step)
    old.Execute(SchemaSteps()[static_cast<std::size_t>(step)].sql);
  old.Execute(("PRAGMA user_version = 4; PRAGMA application_id = " + std::to_string(kApplicationId))
                  .c_str());
  old.Execute(("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
               std::to_string(kFolded) +
               ") INSERT INTO frames (id, hash, octets, decodable) "
               "SELECT i, random(), randomblob(272), 1 FROM n")
                  .c_str());
  Statement frame(old, "INSERT INTO frames (hash, octets, decodable) VALUES (?1, ?2, 1)");
  for (int n = 1; n <= 100; ++n) {
    const auto octets = Beacon(n);
    frame.Reset()
        .Bind(1, std::bit_cast<std::int64_t>(Fnv1a64(octets)))
        .Bind(2, std::span<const std::uint8_t>(octets))
        .Step();
  }
  old.Execute(
      "INSERT INTO frame_hashes (hash, frame_id) SELECT hash, id FROM frames ORDER BY hash, id;"
      "UPDATE totals SET value = (SELECT count(*) FROM frame_hashes) WHERE name = "
      "'frame_hashes'; COMMIT");
}

std::int64_t Total(Archive& archive, const char* name) {
  Statement total(archive.connection(), "SELECT value FROM totals WHERE name = ?1");
  total.Bind(1, std::string_view(name));
  return total.Step() ? total.Integer(0) : -1;
}

TEST(FrameFilter, LetsNoStoredHashThroughAndRulesOutMostOthers) {
  ArchiveFolder folder;
  const std::string path = folder / "v4.sqlite";
  WriteFourthVersion(path);
  Archive archive(path);
  const std::int64_t folded = Total(archive, "frame_hashes");
  ASSERT_EQ(folded, kFolded + 100);
  FrameFilter filter;
  filter.Load(archive.connection(), folded);
  EXPECT_TRUE(filter.LoadedFor(folded));
  int missed = 0;
  Statement hashes(archive.connection(), "SELECT hash FROM frame_hashes");
  while (hashes.Step())
    missed += filter.MayHold(std::bit_cast<std::uint64_t>(hashes.Integer(0))) ? 0 : 1;
  EXPECT_EQ(missed, 0);
  std::mt19937_64 random(7);
  int passed = 0;
  for (int k = 0; k < 10000; ++k)
    passed += filter.MayHold(random()) ? 1 : 0;
  EXPECT_LT(passed, 2500) << "about 1 in 6 just after a build";
}

TEST(FrameFilter, KnownFramesStayKnownThroughTheStepAndAnotherWritersMove) {
  ArchiveFolder folder;
  const std::string path = folder / "v4.sqlite";
  WriteFourthVersion(path);
  Archive archive(path);
  EXPECT_EQ(archive.connection().QueryInteger("PRAGMA user_version"), CurrentSchemaVersion());
  EXPECT_GT(archive.connection().QueryInteger("SELECT count(*) FROM frame_filter"), 0);
  ArchiveWriter writer(archive, 100000);
  for (int n = 1; n <= 200; ++n)
    writer.Add(Beacon(n), Stamp(n), Road::Batch, "a.kss");
  writer.Commit();
  EXPECT_EQ(writer.committed().known_frames, 100);
  EXPECT_EQ(writer.committed().new_frames, 100);

  // Another program writes enough new frames for their hashes to be moved, and sets their
  // bits; the first writer, whose filter is older, still finds them.
  const int moved_first = 1000000;
  const int moved = static_cast<int>(ArchiveWriter::kFoldAtLeast);
  {
    Archive other_archive(path);
    ArchiveWriter other(other_archive, 100000);
    for (int n = moved_first; n < moved_first + moved; ++n)
      other.Add(Beacon(n), Stamp(n - moved_first), Road::Batch, "b.kss");
    other.Commit();
    EXPECT_EQ(other.committed().new_frames, moved);
  }
  EXPECT_EQ(Total(archive, "recent_frame_hashes"), 0);
  EXPECT_EQ(Total(archive, "middle_frame_hashes"), 100 + moved);
  EXPECT_EQ(Total(archive, "frame_hashes"), kFolded + 100);
  for (int n = moved_first; n < moved_first + moved; n += 997)
    writer.Add(Beacon(n), "2023-01-01 00:00:00.000", Road::Batch, "c.kss");
  writer.Add(Beacon(150), "2023-01-01 00:00:00.000", Road::Batch, "c.kss");
  writer.Add(Beacon(3000000), "2023-01-01 00:00:00.000", Road::Batch, "c.kss");
  writer.Commit();
  EXPECT_EQ(writer.committed().known_frames, 100 + (moved + 996) / 997 + 1);
  EXPECT_EQ(writer.committed().new_frames, 101);
  EXPECT_EQ(archive.connection().QueryInteger("SELECT count(*) FROM frames"),
            kFolded + 201 + moved);
}

// An archive written before the middle table: its hashes, recent and moved, are found
// after the step, and its totals stay right.
TEST(FrameFilter, AnArchiveOfTheFifthVersionGainsTheMiddleTableAndKeepsItsFrames) {
  ArchiveFolder folder;
  const std::string path = folder / "v5.sqlite";
  {
    Archive archive(path);
    ArchiveWriter writer(archive, 1000);
    for (int n = 1; n <= 50; ++n)
      writer.Add(Beacon(n), Stamp(n), Road::Batch, "a.kss");
    writer.Commit();
    // Half of them moved, as a fifth-version writer moves them; then the sixth step undone.
    archive.connection().Execute(
        "BEGIN; INSERT INTO frame_hashes SELECT hash, frame_id FROM recent_frame_hashes "
        "WHERE frame_id <= 25; DELETE FROM recent_frame_hashes WHERE frame_id <= 25; "
        "UPDATE totals SET value = 25 WHERE name = 'frame_hashes'; "
        "UPDATE totals SET value = 25 WHERE name = 'recent_frame_hashes'; "
        "DROP TABLE middle_frame_hashes; DELETE FROM totals WHERE name = 'middle_frame_hashes'; "
        "PRAGMA user_version = 5; COMMIT");
  }
  Archive archive(path);
  EXPECT_EQ(archive.connection().QueryInteger("PRAGMA user_version"), CurrentSchemaVersion());
  EXPECT_EQ(Total(archive, "middle_frame_hashes"), 0);
  ArchiveWriter writer(archive, 1000);
  for (int n = 1; n <= 60; ++n)
    writer.Add(Beacon(n), "2024-01-01 00:00:00.000", Road::Batch, "b.kss");
  writer.Commit();
  EXPECT_EQ(writer.committed().known_frames, 50);
  EXPECT_EQ(writer.committed().new_frames, 10);
  EXPECT_EQ(Total(archive, "recent_frame_hashes") + Total(archive, "frame_hashes"), 60);
}

// A move takes the recent hashes to the middle table while it is small beside frame_hashes,
// and all of them on to frame_hashes once it would hold a quarter of all; a frame is found
// wherever its hash is, by a group and by a single frame bound for the outbox.
TEST(FrameFilter, MovedHashesPassThroughTheMiddleTableAndStayFound) {
  ArchiveFolder folder;
  const std::string path = folder / "v4.sqlite";
  WriteFourthVersion(path);
  Archive archive(path);
  const int moved = static_cast<int>(ArchiveWriter::kFoldAtLeast);
  const int first = 1000000;
  ArchiveWriter writer(archive, 1000000);
  const auto add_new = [&](int from) {
    for (int n = from; n < from + moved; ++n)
      writer.Add(Beacon(n), Stamp(n - first), Road::Batch, "new.kss");
    writer.Commit();
  };
  // Both ways of looking a frame up, each with a frame of its own; a new receive time, so
  // that every reception is new.
  int heard = 0;
  const auto hear = [&](int n) {
    const std::string stamp = "2024-01-01 00:00:" + std::to_string(10 + heard++) + ".000";
    writer.Add(Beacon(n), stamp, Road::Batch, "again.kss");
    writer.Add(Beacon(n + 1), stamp, Road::Live, "server:8001", true);
    writer.Commit();
  };

  add_new(first);
  EXPECT_EQ(Total(archive, "recent_frame_hashes"), 0);
  EXPECT_EQ(Total(archive, "middle_frame_hashes"), moved);
  EXPECT_EQ(Total(archive, "frame_hashes"), kFolded + 100);
  hear(first + 10);
  hear(50);
  EXPECT_EQ(writer.committed().known_frames, 4);

  add_new(first + moved);
  EXPECT_EQ(Total(archive, "recent_frame_hashes"), 0);
  EXPECT_EQ(Total(archive, "middle_frame_hashes"), 0);
  EXPECT_EQ(Total(archive, "frame_hashes"), kFolded + 100 + 2 * moved);
  hear(first + 20);
  hear(first + moved + 20);
  EXPECT_EQ(writer.committed().known_frames, 8);
  EXPECT_EQ(writer.committed().new_frames, 2 * moved);
  EXPECT_EQ(archive.connection().QueryInteger("SELECT count(*) FROM frames"),
            kFolded + 100 + 2 * moved);
  EXPECT_EQ(archive.connection().QueryInteger("SELECT count(*) FROM outbox"), 4);
}

}  // namespace
}  // namespace orvante::archive
