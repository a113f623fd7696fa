/*
 * Tests what the archive keeps and reports. Each frame is stored once, found by hash and told
 * apart by its octets, and each reception is stored once per normalised time. It also covers the
 * counters that committed() gives after Commit, the range reads CountDecodable, Newest and
 * ForEachDecodable, the summary, reopening, the upgrade of a version-2 file, and the capture and
 * SatNOGS loaders. ArchiveRange fills one archive with eight receptions that several tests read,
 * and ExpectTotalCounted compares the kept decodable total with a direct count.
 */
#include "archive/archive.h"

#include <gtest/gtest.h>

#include <bit>
#include <fstream>

#include "archive/archive_loader.h"
#include "archive/schema.h"
#include "archive/tests/archive_fixture.h"

namespace orvante::archive {
namespace {

using Octets = std::span<const std::uint8_t>;

TEST(Archive, KeepsEachFrameOnceWithEveryReceptionAcrossRoads) {
  ArchiveFolder folder;
  Archive archive(folder / "a.sqlite");
  const auto beacon = Beacon(1);
  const std::array<std::uint8_t, 60> short_frame{1, 2, 3};
  {
    ArchiveWriter writer(archive, 100);
    writer.Add(beacon, "2022-02-18 10:00:00.125", Road::Live, "127.0.0.1:8001");
    // The capture file of that live reception: the same time, so the same reception.
    writer.Add(beacon, "2022-02-18 10:00:00.125 UTC", Road::KissImport, "/c/2022-02-18.kss");
    // Heard again by another station and exported from SatNOGS.
    writer.Add(beacon, "2022-02-18 10:00:03", Road::SatnogsImport, "/c/pass.csv");
    writer.Add(Beacon(2), "2022-02-18 10:00:04", Road::SatnogsImport, "/c/pass.csv");
    // As the counts show, this 60-octet frame is stored as not decodable: two receptions of one
    // frame.
    writer.Add(short_frame, "2022-02-18 10:00:05.000", Road::Live, "127.0.0.1:8001");
    writer.Add(short_frame, "2022-02-18 10:00:06.000", Road::Live, "127.0.0.1:8001");
    // The expected counts leave no frame or reception for these empty octets. The five receptions
    // are at 00.125, 03, 04, 05 and 06.
    writer.Add(Octets(), "2022-02-18 10:00:07.000", Road::Live, "127.0.0.1:8001");
    // The counters change only at Commit.
    EXPECT_EQ(writer.committed().new_receptions, 0) << "nothing counted before the commit";
    writer.Commit();
    EXPECT_EQ(writer.committed().new_frames, 2);
    EXPECT_EQ(writer.committed().known_frames, 2);
    EXPECT_EQ(writer.committed().not_decodable, 2);
    // 2 new frames (the beacon and Beacon(2)), 2 known (the capture and SatNOGS adds of the
    // beacon) and 2 not decodable (both short-frame adds).
    EXPECT_EQ(writer.committed().new_receptions, 5);
  }
  const Summary summary = archive.GetSummary();
  EXPECT_EQ(summary.frames, 3);
  EXPECT_EQ(summary.not_decodable_frames, 1);
  EXPECT_EQ(summary.receptions, 5);

  const auto stored = archive.Newest({}, 10);
  // The short frame's two receptions are counted in the summary but not returned here.
  ASSERT_EQ(stored.size(), 3u) << "receptions of decodable frames only";
  EXPECT_EQ(stored[0].rx_time, "2022-02-18 10:00:00.125");
  EXPECT_EQ(stored[1].rx_time, "2022-02-18 10:00:03.000");
  // Newest is oldest first; [0] kept the live reception's 10:00:00.125, with no second entry for
  // the capture.
  EXPECT_TRUE(std::equal(beacon.begin(), beacon.end(), stored[1].octets.begin()));
  EXPECT_EQ(stored[2].octets, Beacon(2));

  ArchiveWriter again(archive, 100);
  // Same frame and time as a reception stored by the earlier writer: the frame is known and
  // nothing new is added.
  again.Add(beacon, "2022-02-18 10:00:03", Road::SatnogsImport, "/c/pass.csv");
  again.Commit();
  EXPECT_EQ(again.committed().known_frames, 1);
  EXPECT_EQ(again.committed().new_receptions, 0);
}

TEST(Archive, FramesWithOneHashAreToldApartByTheirOctets) {
  // Another frame filed under the beacon's hash, as a collision would leave it.
  ArchiveFolder folder;
  Archive archive(folder / "a.sqlite");
  const auto beacon = Beacon(5);
  Statement insert(archive.connection(),
                   "INSERT INTO frames (hash, octets, decodable) VALUES (?1, ?2, 1)");
  // Files Beacon(6)'s octets under Beacon(5)'s FNV-1a hash, with a frame_hashes row, so a match by
  // hash alone would give the wrong frame.
  insert.Bind(1, std::bit_cast<std::int64_t>(Fnv1a64(beacon))).Bind(2, Octets(Beacon(6))).Step();
  archive.connection().Execute(
      "INSERT INTO frame_hashes (hash, frame_id) SELECT hash, id FROM frames");
  ArchiveWriter writer(archive, 10);
  writer.Add(beacon, "2022-02-18 10:00:00.000", Road::Live, "s:1");
  writer.Add(beacon, "2022-02-18 10:00:01.000", Road::Live, "s:1");
  writer.Commit();
  // The octets differ, so beacon 5 becomes a new frame, and its second add finds that new frame.
  EXPECT_EQ(writer.committed().new_frames, 1);
  EXPECT_EQ(writer.committed().known_frames, 1);
  const auto stored = archive.Newest({}, 10);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].octets, beacon);
  EXPECT_EQ(stored[1].octets, beacon);
}

TEST(Archive, ReceptionsWrittenManyAtOnceAreCountedOnceAndGoBeforeALiveOne) {
  ArchiveFolder folder;
  Archive archive(folder / "a.sqlite");
  ArchiveWriter writer(archive, 1000);
  // 150 receptions of three frames, more than two statements' worth, the tenth twice.
  for (int n = 1; n <= 150; ++n)
    writer.Add(Beacon(n % 3), Stamp(n), Road::KissImport, "f.kss");
  // Repeats the tenth frame at its own time, which adds no reception.
  writer.Add(Beacon(10 % 3), Stamp(10), Road::KissImport, "f.kss");
  // The live road hears the 149th again at its time: no new reception, nothing to share.
  writer.Add(Beacon(149 % 3), Stamp(149), Road::Live, "s:1", true);
  writer.Add(Beacon(7), Stamp(151), Road::Live, "s:1", true);
  writer.Add(Beacon(8), Stamp(152), Road::KissImport, "f.kss");
  writer.Commit();
  // 150 times plus Stamp(151) and Stamp(152).
  EXPECT_EQ(writer.committed().new_receptions, 152);
  EXPECT_EQ(ReceptionCount(archive), 152);
  // Both live adds pass true. The one at the 149th time is not a new reception and is not queued,
  // while Beacon(7) is queued, giving 1.
  EXPECT_EQ(archive.connection().QueryInteger("SELECT count(*) FROM outbox"), 1);
}

class ArchiveRange : public testing::Test {
 protected:
  void SetUp() override {
    // Whatever is still pending when this writer leaves scope is committed then, as the reopening
    // test checks.
    ArchiveWriter writer(archive_, 3);
    // Beacon n at 10:00:0n on 18 February, and one of unknown time.
    for (int n = 1; n <= 6; ++n) {
      writer.Add(Beacon(n), "2022-02-18 10:00:0" + std::to_string(n) + ".000", Road::Live, "s:1");
    }
    // Not a known form, so the time is kept as the empty text.
    writer.Add(Beacon(7), "no time", Road::KissImport, "f.kss");
    // Normalised to 2022-02-19 00:00:00.000, the first instant of the next day.
    writer.Add(Beacon(8), "2022-02-19 00:00:00.000 UTC", Road::KissImport, "f.kss");
  }

  static TimeRange Range(const char* from, const char* to) {
    // Dereferences without a check, so each bound given here must parse.
    return {*ParseTimeBound(from), *ParseTimeBound(to)};
  }

  static std::vector<std::string> Times(const std::vector<StoredReception>& receptions) {
    std::vector<std::string> times;
    for (const auto& r : receptions)
      times.push_back(r.rx_time.substr(11));
    return times;
  }

  ArchiveFolder folder_;
  // Declared after folder_, so the folder exists when the archive opens and is removed only after
  // the archive is destroyed.
  Archive archive_{folder_ / "a.sqlite"};
};

TEST_F(ArchiveRange, CountsFromIncludedToExcluded) {
  // 10:00:02 is in and 10:00:05 is out, which leaves beacons 2, 3 and 4.
  EXPECT_EQ(archive_.CountDecodable(Range("2022-02-18 10:00:02", "2022-02-18 10:00:05")), 3);
  // Both bounds are midnights, so the reception at the 19th's midnight falls only in the next
  // range.
  EXPECT_EQ(archive_.CountDecodable(Range("2022-02-18", "2022-02-19")), 6);
  EXPECT_EQ(archive_.CountDecodable(Range("2022-02-19", "2022-02-20")), 1);
  EXPECT_EQ(archive_.CountDecodable(Range("2022-02-17", "2022-02-18")), 0);
  // The default range also takes the "no time" reception: 6 + 1 + 1.
  EXPECT_EQ(archive_.CountDecodable({}), 8) << "the whole archive, unknown times too";
}

TEST_F(ArchiveRange, NewestGivesTheLastOnesOldestFirst) {
  // The three latest receptions in the range, returned in rising time.
  EXPECT_EQ(Times(archive_.Newest(Range("2022-02-18", "2022-02-19"), 3)),
            (std::vector<std::string>{"10:00:04.000", "10:00:05.000", "10:00:06.000"}));
  EXPECT_EQ(Times(archive_.Newest(Range("2022-02-18 10:00:02", "2022-02-18 10:00:04"), 1000)),
            (std::vector<std::string>{"10:00:02.000", "10:00:03.000"}));
  const auto all = archive_.Newest({}, 1000);
  ASSERT_EQ(all.size(), 8u);
  // The unknown time is stored as the empty text, which sorts before every stamp.
  EXPECT_EQ(all.front().rx_time, "") << "unknown times come first";
  EXPECT_EQ(all.front().octets, Beacon(7));
}

TEST_F(ArchiveRange, StreamsARangeInReceiveOrder) {
  std::vector<std::string> times;
  archive_.ForEachDecodable(Range("2022-02-18 10:00:03", "2022-02-20"),
                            [&](std::string_view rx_time, Octets octets) {
                              // Every fixture beacon has this length.
                              EXPECT_EQ(octets.size(), 272u);
                              times.emplace_back(rx_time);
                            });
  EXPECT_EQ(times, (std::vector<std::string>{"2022-02-18 10:00:03.000", "2022-02-18 10:00:04.000",
                                             "2022-02-18 10:00:05.000", "2022-02-18 10:00:06.000",
                                             "2022-02-19 00:00:00.000"}));
}

TEST_F(ArchiveRange, SummaryCountsPerDay) {
  const Summary summary = archive_.GetSummary();
  EXPECT_EQ(summary.frames, 8);
  EXPECT_EQ(summary.receptions, 8);
  EXPECT_EQ(summary.unknown_time_receptions, 1);
  // first and last skip the unknown time, and no day is listed for it.
  EXPECT_EQ(summary.first, "2022-02-18 10:00:01.000");
  EXPECT_EQ(summary.last, "2022-02-19 00:00:00.000");
  ASSERT_EQ(summary.days.size(), 2u);
  EXPECT_EQ(summary.days[0].day, "2022-02-18");
  EXPECT_EQ(summary.days[0].receptions, 6);
  EXPECT_EQ(summary.days[1].receptions, 1);
}

TEST(Archive, ReopensItsFileInWalModeWithTheCurrentSchema) {
  ArchiveFolder folder;
  {
    Archive archive(folder / "a.sqlite");
    ArchiveWriter writer(archive, 10);
    writer.Add(Beacon(1), "2022-02-18 10:00:00.000", Road::Live, "s:1");
  }
  Archive archive(folder / "a.sqlite");
  // The first writer never called Commit, yet its frame is there after the writer was destroyed.
  EXPECT_EQ(ReceptionCount(archive), 1) << "the writer commits what it holds when it goes";
  EXPECT_EQ(archive.connection().QueryInteger("PRAGMA user_version"), CurrentSchemaVersion());
  Statement mode(archive.connection(), "PRAGMA journal_mode");
  ASSERT_TRUE(mode.Step());
  EXPECT_EQ(mode.Text(0), "wal");
}

// Frames wait in groups and are stored in the order of their hash: every reception still
// names its own frame, a frame met again in a later group is known, and of two receptions
// at one time the first one's source is kept.
TEST(ArchiveWriter, FramesStoredGroupByGroupKeepTheirReceptionsAndOrder) {
  ArchiveFolder folder;
  Archive archive(folder / "a.sqlite");
  // Enough new frames for their hashes to be moved from the recent ones once.
  constexpr int kFrames =
      static_cast<int>(ArchiveWriter::kFoldAtLeast + ArchiveWriter::kGroupFrames);
  // Beacon n is heard again with beacon n + kLater, a group and a half later.
  constexpr int kLater = static_cast<int>(ArchiveWriter::kGroupFrames * 3 / 2);
  ArchiveWriter writer(archive, 50000);
  writer.Add(Beacon(1), Stamp(1), Road::KissImport, "first.kss");
  // Same frame and time from a second source: one reception and a known frame, and the first
  // source is the one kept.
  writer.Add(Beacon(1), Stamp(1), Road::SatnogsImport, "second.csv");
  for (int n = 2; n <= kFrames; ++n) {
    writer.Add(Beacon(n), Stamp(2 * n), Road::KissImport, "f.kss");
    // Beacon n is heard at time 2n, and once n > kLater, beacon n - kLater is heard again at 2n +
    // 1.
    if (n > kLater) writer.Add(Beacon(n - kLater), Stamp(2 * n + 1), Road::KissImport, "f.kss");
  }
  writer.Commit();
  EXPECT_EQ(writer.committed().new_frames, kFrames);
  // The known frames are the second add of beacon 1 and the kFrames - kLater repeats.
  EXPECT_EQ(writer.committed().known_frames, 1 + kFrames - kLater);
  // One reception for beacon 1, kFrames - 1 for the other beacons and kFrames - kLater for the
  // repeats.
  EXPECT_EQ(writer.committed().new_receptions, 1 + 2 * kFrames - kLater - 1);
  // The beacon each reception's time stands for.
  const auto beacon_at = [](std::string_view rx_time) {
    const auto number = [&](std::size_t at) {
      return (rx_time[at] - '0') * 10 + (rx_time[at + 1] - '0');
    };
    // Seconds since 14 February, taken from the stamp's day, hour, minute and second digits; this
    // holds only while Stamp stays within February.
    const int t = (number(8) - 14) * 86400 + number(11) * 3600 + number(14) * 60 + number(17);
    // Inverts the times above: t = 1 is beacon 1, even t = 2n is beacon n, and odd t = 2n + 1 is
    // beacon n - kLater.
    return t == 1 ? 1 : t % 2 == 0 ? t / 2 : (t - 1) / 2 - kLater;
  };
  int wrong = 0, read = 0;
  archive.ForEachDecodable({}, [&](std::string_view rx_time, std::span<const std::uint8_t> octets) {
    const auto expected = Beacon(beacon_at(rx_time));
    wrong += std::ranges::equal(octets, expected) ? 0 : 1;
    ++read;
  });
  // Each decodable reception is read once and must match the beacon its time stands for.
  EXPECT_EQ(read, writer.committed().new_receptions);
  EXPECT_EQ(wrong, 0);
  Statement source(archive.connection(),
                   "SELECT s.name FROM receptions r JOIN sources s ON s.id = r.source_id "
                   "WHERE r.rx_time = ?1");
  const std::string first = Stamp(1);
  source.Bind(1, first);
  ASSERT_TRUE(source.Step());
  EXPECT_EQ(source.Text(0), "first.kss");
  source.Reset();

  // After Commit the test expects every hash in frame_hashes and none left in recent_frame_hashes.
  EXPECT_EQ(archive.connection().QueryInteger("SELECT count(*) FROM recent_frame_hashes"), 0);
  EXPECT_EQ(archive.connection().QueryInteger("SELECT count(*) FROM frame_hashes"), kFrames);
  // Found there afterwards, by this writer and by another.
  writer.Add(Beacon(kFrames - 1), "2023-01-01 00:00:00.000", Road::Batch, "g.kss");
  writer.Commit();
  ArchiveWriter other(archive, 10);
  other.Add(Beacon(3), "2023-01-01 00:00:01.000", Road::Batch, "g.kss");
  other.Add(Beacon(kFrames + 1), "2023-01-01 00:00:02.000", Road::Batch, "g.kss");
  other.Commit();
  EXPECT_EQ(other.committed().known_frames, 1);
  EXPECT_EQ(other.committed().new_frames, 1);
  // Unchanged, because beacon kFrames - 1 was already known.
  EXPECT_EQ(writer.committed().new_frames, kFrames);
}

// The kept total against a count of the receptions themselves.
void ExpectTotalCounted(Archive& archive) {
  const std::int64_t counted =
      archive.connection().QueryInteger("SELECT count(*) FROM receptions WHERE decodable");
  EXPECT_EQ(archive.CountDecodable({}), counted);
  // HasDecodable must agree with the count, including on an empty archive.
  EXPECT_EQ(archive.HasDecodable(), counted > 0);
}

TEST(Archive, KeepsTheTotalOfDecodableReceptionsThroughEveryWayOfWriting) {
  ArchiveFolder folder;
  const std::string path = folder / "a.sqlite";
  Archive archive(path);
  // A fresh archive: the kept total and the direct count are both zero.
  ExpectTotalCounted(archive);
  const std::array<std::uint8_t, 3> short_frame{1, 2, 3};
  {
    ArchiveWriter writer(archive, 1000);
    // Frames met again in the batch and across batches, receptions kept already, frames
    // not decodable, and live frames for the outbox between them.
    for (int n = 1; n <= 300; ++n) {
      // For n from 250 to 300, Stamp(n % 250) brings back the times 0 to 50 with other frames,
      // mixed with short frames and live ones.
      writer.Add(Beacon(n % 7), Stamp(n % 250), Road::KissImport, "f.kss");
      if (n % 50 == 0) writer.Add(short_frame, Stamp(n), Road::KissImport, "f.kss");
      if (n % 90 == 0) writer.Add(Beacon(n), Stamp(n), Road::Live, "s:1", true);
      if (n % 120 == 0) writer.Add(Beacon(n % 7), Stamp(n % 250), Road::Live, "s:1", true);
    }
    writer.Commit();
    ExpectTotalCounted(archive);
  }
  // Another program's writer adds to the same total.
  {
    // A second Archive on the same file, opened as another program would; its writer commits when
    // it goes out of scope.
    Archive other(path);
    ArchiveWriter writer(other, 10);
    for (int n = 240; n <= 260; ++n)
      writer.Add(Beacon(n), Stamp(n), Road::Batch, "g.kss");
  }
  ExpectTotalCounted(archive);
  // A batch lost to a full disk adds nothing.
  const std::int64_t before = archive.CountDecodable({});
  const std::int64_t pages = archive.connection().QueryInteger("PRAGMA page_count");
  // No page beyond the current size, so the Commit of 2000 frames must fail.
  archive.connection().Execute(("PRAGMA max_page_count = " + std::to_string(pages)).c_str());
  ArchiveWriter writer(archive, 100000);
  for (int n = 1000; n < 3000; ++n)
    writer.Add(Beacon(n), Stamp(n), Road::Batch, "h.kss");
  EXPECT_THROW(writer.Commit(), ArchiveError);
  EXPECT_EQ(archive.CountDecodable({}), before);
  ExpectTotalCounted(archive);
}

// An archive as the program wrote it before the kept totals: the schema's first two steps,
// and rows as its writer left them.
TEST(Archive, AnArchiveOfTheSecondVersionOpensAndReadsTheSame) {
  ArchiveFolder folder;
  const std::string path = folder / "v2.sqlite";
  {
    Connection old(path, true);
    old.Execute("PRAGMA page_size = 16384; PRAGMA journal_mode = WAL");
    old.Execute(SchemaSteps()[0].sql);
    old.Execute(SchemaSteps()[1].sql);
    // Marks the file as version 2 with the program's application id, so Archive takes it as an
    // older archive of its own to upgrade.
    old.Execute(
        ("PRAGMA user_version = 2; PRAGMA application_id = " + std::to_string(kApplicationId))
            .c_str());
    old.Execute("BEGIN");
    Statement frame(old, "INSERT INTO frames (hash, octets, decodable) VALUES (?1, ?2, ?3)");
    for (int n = 1; n <= 5; ++n) {
      const auto octets = Beacon(n);
      frame.Reset()
          .Bind(1, std::bit_cast<std::int64_t>(Fnv1a64(octets)))
          .Bind(2, Octets(octets))
          .Bind(3, std::int64_t{1});
      frame.Step();
    }
    const std::array<std::uint8_t, 3> short_frame{1, 2, 3};
    frame.Reset()
        .Bind(1, std::bit_cast<std::int64_t>(Fnv1a64(short_frame)))
        .Bind(2, Octets(short_frame))
        .Bind(3, std::int64_t{0});
    frame.Step();
    // Frame ids follow insertion order: 1 to 5 are Beacon(1) to Beacon(5) and 6 is the short
    // frame. The expectations below read the second value of each reception row as its frame.
    old.Execute(
        "INSERT INTO sources VALUES (1, 1, 's:1'), (2, 2, '/c/f.kss');"
        "INSERT INTO receptions VALUES ('2022-02-18 10:00:01.000', 1, 1, 1),"
        " ('2022-02-18 10:00:02.000', 2, 1, 1), ('2022-02-18 10:00:02.000', 6, 2, 0),"
        " ('2022-02-19 08:00:00.000', 1, 2, 1), ('', 3, 2, 1), ('2022-02-20 00:00:00.500', 5, 2, "
        "1);"
        "INSERT INTO outbox (rx_time, frame_id) VALUES ('2022-02-18 10:00:01.000', 1);"
        "COMMIT");
  }
  Archive archive(path);
  // Opening upgrades the file to the current schema.
  EXPECT_EQ(archive.connection().QueryInteger("PRAGMA user_version"), CurrentSchemaVersion());
  // Six receptions, of which only the short frame's is not decodable.
  EXPECT_EQ(archive.CountDecodable({}), 5);
  EXPECT_TRUE(archive.HasDecodable());
  // 10:00:01 of frame 1 and 10:00:02 of frame 2; the short frame's reception at 10:00:02 is not
  // counted.
  EXPECT_EQ(archive.CountDecodable({"2022-02-18", "2022-02-19"}), 2);
  // Oldest first: the unknown time, 18th 10:00:01, 18th 10:00:02, the 19th, then the 20th.
  const auto stored = archive.Newest({}, 10);
  ASSERT_EQ(stored.size(), 5u);
  EXPECT_EQ(stored[0].rx_time, "");
  EXPECT_EQ(stored[0].octets, Beacon(3));
  EXPECT_EQ(stored[1].rx_time, "2022-02-18 10:00:01.000");
  EXPECT_EQ(stored[3].rx_time, "2022-02-19 08:00:00.000");
  EXPECT_EQ(stored[3].octets, Beacon(1));
  EXPECT_EQ(stored[4].octets, Beacon(5));
  const Summary summary = archive.GetSummary();
  EXPECT_EQ(summary.frames, 6);
  EXPECT_EQ(summary.receptions, 6);
  EXPECT_EQ(summary.unknown_time_receptions, 1);
  EXPECT_EQ(archive.connection().QueryInteger("SELECT count(*) FROM outbox"), 1);
  // Its frames are found by their hash, and the total goes on from the counted one.
  ArchiveWriter writer(archive, 10);
  // A known frame at a new time: a new reception.
  writer.Add(Beacon(2), "2022-02-21 00:00:00.000", Road::Batch, "g.kss");
  // A known frame at a time the old file already has for it: no reception.
  writer.Add(Beacon(2), "2022-02-18 10:00:02.000", Road::Batch, "g.kss");
  writer.Add(Beacon(9), "2022-02-21 00:00:01.000", Road::Batch, "g.kss");
  writer.Commit();
  EXPECT_EQ(writer.committed().new_frames, 1);
  EXPECT_EQ(writer.committed().known_frames, 2);
  EXPECT_EQ(writer.committed().new_receptions, 2);
  ExpectTotalCounted(archive);
  // 5 from the old file plus the 2 new receptions.
  EXPECT_EQ(archive.CountDecodable({}), 7);
}

TEST(ArchiveLoader, LoadsCaptureFilesAndSatnogsExports) {
  ArchiveFolder folder;
  const std::string capture = folder / "2022-02-14_orvante.kss";
  // Two beacons, a frame before the first time-stamp record, and a short one.
  std::ofstream(capture, std::ios::binary)
      << intake::KissFrameOf("\x01\x02\x03", '\0') << CaptureOf(1, 2)
      << intake::KissFrameOf("\x04\x05", '\0');
  const std::string satnogs = folder / "pass.csv";
  std::string line = "2022-02-14 11:00:00|";
  for (const std::uint8_t octet : Beacon(1)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    line.push_back(kHex[octet >> 4]);
    line.push_back(kHex[octet & 15]);
  }
  // A header line, then time|hex, with CRLF line ends.
  std::ofstream(satnogs, std::ios::binary) << "timestamp|frame\r\n" << line << "\r\n";

  Archive archive(folder / "a.sqlite");
  ArchiveWriter writer(archive, 1000);
  // This time is carried into and out of the loaders. It stands for frames met before any
  // time-stamp record and ends as the last record's text.
  std::string rx_timestamp = "2022-02-13 23:59:59.000", error;
  ASSERT_TRUE(LoadCaptureFile(writer, capture, Road::Batch, rx_timestamp, error)) << error;
  // Kept as the record gave it, with " UTC" included and not in the kept form.
  EXPECT_EQ(rx_timestamp, Stamp(2) + " UTC");
  ASSERT_TRUE(LoadSatnogsFile(writer, satnogs, Road::Batch, rx_timestamp, error)) << error;
  // A missing file fails, with the system's message in error.
  EXPECT_FALSE(LoadCaptureFile(writer, folder / "missing.kss", Road::Batch, rx_timestamp, error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
  writer.Commit();
  EXPECT_EQ(writer.committed().new_frames, 2);
  // The SatNOGS line's Beacon(1) matches the one from the capture.
  EXPECT_EQ(writer.committed().known_frames, 1);
  // The two short frames: the one before the first record and the last one.
  EXPECT_EQ(writer.committed().not_decodable, 2);
  const auto stored = archive.Newest({}, 10);
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(archive.CountDecodable({"2022-02-13", "2022-02-14"}), 0)
      << "the frame before the first time-stamp record is not decodable";
  EXPECT_EQ(stored[0].rx_time, Stamp(1));
  EXPECT_EQ(stored[0].octets, Beacon(1));
  EXPECT_EQ(stored[1].octets, Beacon(2));
  // The SatNOGS time to the second, with ".000" added.
  EXPECT_EQ(stored[2].rx_time, "2022-02-14 11:00:00.000");
  EXPECT_EQ(stored[2].octets, Beacon(1));
}

}  // namespace
}  // namespace orvante::archive
