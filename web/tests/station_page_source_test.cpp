/*
 * Runs a real Station with a temporary capture folder and a SQLite archive, feeds it test beacons
 * wrapped as KISS frames, and checks what StationPageSource gives the web pages. That covers the
 * newest record, the status report, limit colours and archive samples. The source gets a fixed
 * "connected" state and the system clock through the two lambdas. Tests call Receive before
 * reading, because frames reach the archive on its own thread.
 */
#include "web/station_page_source.h"

#include <gtest/gtest.h>
#include <algorithm>

#include <chrono>
#include <cmath>

#include "archive/archive.h"
#include "decoding/beacon_decoder.h"
#include "intake/kiss.h"
#include "presentation/quiet_view.h"
#include "tests/support/beacons.h"
#include "tests/support/temp_folder.h"

namespace orvante::web {
namespace {

struct StationPageSourceTest : testing::Test {
  StationPageSourceTest() {
    station.SetCaptureFolder(dir.path().string());
    station.SetArchive(std::make_unique<station::ArchiveRoad>((dir.path() / "a.sqlite").string()),
                       "sim:1");
  }
  // Frame n is the n-th test beacon, so each frame differs. Status is asked between two settles so
  // that the counts read on the archive's thread are in place before Changed is called.
  void Receive(int frames) {
    for (int n = 0; n < frames; ++n)
      station.OnLiveBytes(intake::KissFrameOf(test_support::BeaconOctets(n)));
    // The archive's thread writes them, then reads its counts for the report.
    station.SettleArchive();
    source.Status();
    station.SettleArchive();
    source.Changed();
  }
  // History records count from 1, so RecordAt(Count()) is the newest: RecordAt(3) after three
  // frames.
  double Newest(decoding::FieldIndex field) const {
    return station.history()
        .RecordAt(station.history().Count())
        .Values[static_cast<std::size_t>(field)];
  }

  test_support::TempFolder dir;
  presentation::QuietView view;
  presentation::NoKeys keys;
  presentation::NoTurns pump;
  intake::SystemClock clock;
  // Members are built in declaration order, so the folder, view, keys, pump and clock exist before
  // station, and station exists before source.
  station::Station station{view, keys, pump, clock};
  StationPageSource source{station,
                           [] {
                             station::ConnectionFacts facts;
                             facts.state = "connected";
                             return facts;
                           },
                           [] {
                             return std::chrono::time_point_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now());
                           }};
};

TEST_F(StationPageSourceTest, GivesTheNewestRecordAndTheReport) {
  EXPECT_FALSE(source.Latest());
  Receive(3);
  const auto latest = source.Latest();
  ASSERT_TRUE(latest);
  EXPECT_EQ(latest->record.RxTimestamp, station.history().RecordAt(3).RxTimestamp);
  EXPECT_EQ(latest->record.Values, station.history().RecordAt(3).Values);
  EXPECT_FALSE(latest->states);
  const StationStatus status = source.Status();
  ASSERT_EQ(status.servers.size(), 1u);
  EXPECT_EQ(status.servers[0].connection.state, "connected");
  EXPECT_EQ(status.counters.received, 3u);
  EXPECT_EQ(status.archive.receptions, 3);
  EXPECT_FALSE(status.capture.path.empty());
  EXPECT_FALSE(status.out_of_range);
  EXPECT_FALSE(status.sections.empty());
}

TEST_F(StationPageSourceTest, ColoursTheNewestRecordByTheLimitsGiven) {
  Receive(2);
  presentation::LimitsTable table;
  // A red-high limit one below field 1's newest value is crossed, giving RedHigh. A yellow-low
  // limit one below field 2's value is not crossed, so field 2 stays Green. Only field 1 is then
  // listed as out of range.
  table[1].red_high = Newest(1) - 1;  // the newest value is beyond it
  table[2].yellow_low = Newest(2) - 1;
  const presentation::Limits limits(table);
  source.SetLimits(&limits);
  const auto latest = source.Latest();
  ASSERT_TRUE(latest && latest->states);
  EXPECT_EQ((*latest->states)[1], presentation::LimitState::RedHigh);
  EXPECT_EQ((*latest->states)[2], presentation::LimitState::Green);
  const StationStatus status = source.Status();
  ASSERT_TRUE(status.out_of_range);
  ASSERT_EQ(status.out_of_range->size(), 1u);
  EXPECT_EQ(status.out_of_range->front().field, 1);
  EXPECT_EQ(status.out_of_range->front().state, presentation::LimitState::RedHigh);
}

TEST_F(StationPageSourceTest, ReadsAFieldsSamplesFromTheArchiveWithinTheSpan) {
  Receive(4);
  // What the archive holds, read on its own.
  archive::Archive archive((dir.path() / "a.sqlite").string());
  const auto stored = archive.Newest(archive::TimeRange{}, 100);
  ASSERT_GE(stored.size(), 2u);
  const FieldSamples all = source.Samples(7, {0, 1e10});
  EXPECT_TRUE(all.problem.empty()) << all.problem;
  ASSERT_EQ(all.times.size(), stored.size());
  decoding::FrameBuffer frame;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    // Each stored frame is decoded into the buffer on its own and field 7 is read from it, so
    // every sample must equal a fresh decode of its octets.
    frame.StoreRun(stored[i].octets, 1);
    EXPECT_EQ(all.times[i], *presentation::StampSeconds(stored[i].rx_time));
    EXPECT_EQ(all.values[i], decoding::DecodeValue(frame, 7));
  }
  // Both ends of the span are included.
  const double first = all.times.front();
  const double last = all.times.back();
  EXPECT_EQ(source.Samples(7, {first, last}).times.size(), stored.size());
  // Live frames a millisecond apart or less share their stamp.
  const auto later = static_cast<std::size_t>(std::count_if(
      all.times.begin(), all.times.end(), [&](double time) { return time >= first + 0.001; }));
  // The start of the span is inclusive: raising it by a millisecond drops exactly the samples
  // stamped earlier, and a span that starts after the last time is empty.
  EXPECT_EQ(source.Samples(7, {first + 0.001, last}).times.size(), later);
  EXPECT_TRUE(source.Samples(7, {last + 0.001, last + 100}).times.empty());

  // ArchiveSamples reports through problem instead of failing: an empty path gives a fixed
  // message, and a path that cannot be opened gives some message.
  const FieldSamples none = ArchiveSamples("", 7, {0, 1e10});
  EXPECT_TRUE(none.times.empty());
  EXPECT_EQ(none.problem, "the station keeps no archive");
  const FieldSamples broken =
      ArchiveSamples((dir.path() / "no" / "such.sqlite").string(), 7, {0, 1e10});
  EXPECT_FALSE(broken.problem.empty());
}

}  // namespace
}  // namespace orvante::web
