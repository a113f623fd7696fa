#include "archive/archive.h"

#include <gtest/gtest.h>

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
    writer.Add(short_frame, "2022-02-18 10:00:05.000", Road::Live, "127.0.0.1:8001");
    writer.Add(short_frame, "2022-02-18 10:00:06.000", Road::Live, "127.0.0.1:8001");
    writer.Add(Octets(), "2022-02-18 10:00:07.000", Road::Live, "127.0.0.1:8001");
    EXPECT_EQ(writer.committed().new_receptions, 0) << "nothing counted before the commit";
    writer.Commit();
    EXPECT_EQ(writer.committed().new_frames, 2);
    EXPECT_EQ(writer.committed().known_frames, 2);
    EXPECT_EQ(writer.committed().not_decodable, 2);
    EXPECT_EQ(writer.committed().new_receptions, 5);
  }
  const Summary summary = archive.GetSummary();
  EXPECT_EQ(summary.frames, 3);
  EXPECT_EQ(summary.not_decodable_frames, 1);
  EXPECT_EQ(summary.receptions, 5);

  const auto stored = archive.Newest({}, 10);
  ASSERT_EQ(stored.size(), 3u) << "receptions of decodable frames only";
  EXPECT_EQ(stored[0].rx_time, "2022-02-18 10:00:00.125");
  EXPECT_EQ(stored[1].rx_time, "2022-02-18 10:00:03.000");
  EXPECT_TRUE(std::equal(beacon.begin(), beacon.end(), stored[1].octets.begin()));
  EXPECT_EQ(stored[2].octets, Beacon(2));

  ArchiveWriter again(archive, 100);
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
  insert.Bind(1, std::bit_cast<std::int64_t>(Fnv1a64(beacon))).Bind(2, Octets(Beacon(6))).Step();
  ArchiveWriter writer(archive, 10);
  writer.Add(beacon, "2022-02-18 10:00:00.000", Road::Live, "s:1");
  writer.Add(beacon, "2022-02-18 10:00:01.000", Road::Live, "s:1");
  writer.Commit();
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
  writer.Add(Beacon(10 % 3), Stamp(10), Road::KissImport, "f.kss");
  // The live road hears the 149th again at its time: no new reception, nothing to share.
  writer.Add(Beacon(149 % 3), Stamp(149), Road::Live, "s:1", true);
  writer.Add(Beacon(7), Stamp(151), Road::Live, "s:1", true);
  writer.Add(Beacon(8), Stamp(152), Road::KissImport, "f.kss");
  writer.Commit();
  EXPECT_EQ(writer.committed().new_receptions, 152);
  EXPECT_EQ(ReceptionCount(archive), 152);
  EXPECT_EQ(archive.connection().QueryInteger("SELECT count(*) FROM outbox"), 1);
}

class ArchiveRange : public testing::Test {
 protected:
  void SetUp() override {
    ArchiveWriter writer(archive_, 3);
    // Beacon n at 10:00:0n on 18 February, and one of unknown time.
    for (int n = 1; n <= 6; ++n) {
      writer.Add(Beacon(n), "2022-02-18 10:00:0" + std::to_string(n) + ".000", Road::Live, "s:1");
    }
    writer.Add(Beacon(7), "no time", Road::KissImport, "f.kss");
    writer.Add(Beacon(8), "2022-02-19 00:00:00.000 UTC", Road::KissImport, "f.kss");
  }

  static TimeRange Range(const char* from, const char* to) {
    return {*ParseTimeBound(from), *ParseTimeBound(to)};
  }

  static std::vector<std::string> Times(const std::vector<StoredReception>& receptions) {
    std::vector<std::string> times;
    for (const auto& r : receptions)
      times.push_back(r.rx_time.substr(11));
    return times;
  }

  ArchiveFolder folder_;
  Archive archive_{folder_ / "a.sqlite"};
};

TEST_F(ArchiveRange, CountsFromIncludedToExcluded) {
  EXPECT_EQ(archive_.CountDecodable(Range("2022-02-18 10:00:02", "2022-02-18 10:00:05")), 3);
  EXPECT_EQ(archive_.CountDecodable(Range("2022-02-18", "2022-02-19")), 6);
  EXPECT_EQ(archive_.CountDecodable(Range("2022-02-19", "2022-02-20")), 1);
  EXPECT_EQ(archive_.CountDecodable(Range("2022-02-17", "2022-02-18")), 0);
  EXPECT_EQ(archive_.CountDecodable({}), 8) << "the whole archive, unknown times too";
}

TEST_F(ArchiveRange, NewestGivesTheLastOnesOldestFirst) {
  EXPECT_EQ(Times(archive_.Newest(Range("2022-02-18", "2022-02-19"), 3)),
            (std::vector<std::string>{"10:00:04.000", "10:00:05.000", "10:00:06.000"}));
  EXPECT_EQ(Times(archive_.Newest(Range("2022-02-18 10:00:02", "2022-02-18 10:00:04"), 1000)),
            (std::vector<std::string>{"10:00:02.000", "10:00:03.000"}));
  const auto all = archive_.Newest({}, 1000);
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(all.front().rx_time, "") << "unknown times come first";
  EXPECT_EQ(all.front().octets, Beacon(7));
}

TEST_F(ArchiveRange, StreamsARangeInReceiveOrder) {
  std::vector<std::string> times;
  archive_.ForEachDecodable(Range("2022-02-18 10:00:03", "2022-02-20"),
                            [&](std::string_view rx_time, Octets octets) {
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
  EXPECT_EQ(ReceptionCount(archive), 1) << "the writer commits what it holds when it goes";
  EXPECT_EQ(archive.connection().QueryInteger("PRAGMA user_version"), CurrentSchemaVersion());
  Statement mode(archive.connection(), "PRAGMA journal_mode");
  ASSERT_TRUE(mode.Step());
  EXPECT_EQ(mode.Text(0), "wal");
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
  std::ofstream(satnogs, std::ios::binary) << "timestamp|frame\r\n" << line << "\r\n";

  Archive archive(folder / "a.sqlite");
  ArchiveWriter writer(archive, 1000);
  std::string rx_timestamp = "2022-02-13 23:59:59.000", error;
  ASSERT_TRUE(LoadCaptureFile(writer, capture, Road::Batch, rx_timestamp, error)) << error;
  EXPECT_EQ(rx_timestamp, Stamp(2) + " UTC");
  ASSERT_TRUE(LoadSatnogsFile(writer, satnogs, Road::Batch, rx_timestamp, error)) << error;
  EXPECT_FALSE(LoadCaptureFile(writer, folder / "missing.kss", Road::Batch, rx_timestamp, error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
  writer.Commit();
  EXPECT_EQ(writer.committed().new_frames, 2);
  EXPECT_EQ(writer.committed().known_frames, 1);
  EXPECT_EQ(writer.committed().not_decodable, 2);
  const auto stored = archive.Newest({}, 10);
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(archive.CountDecodable({"2022-02-13", "2022-02-14"}), 0)
      << "the frame before the first time-stamp record is not decodable";
  EXPECT_EQ(stored[0].rx_time, Stamp(1));
  EXPECT_EQ(stored[0].octets, Beacon(1));
  EXPECT_EQ(stored[1].octets, Beacon(2));
  EXPECT_EQ(stored[2].rx_time, "2022-02-14 11:00:00.000");
  EXPECT_EQ(stored[2].octets, Beacon(1));
}

}  // namespace
}  // namespace orvante::archive
