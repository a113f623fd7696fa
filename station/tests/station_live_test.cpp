#include <gtest/gtest.h>

#include <filesystem>

#include "decoding/beacon_decoder.h"
#include "intake/capture_file.h"
#include "station/tests/station_fixture.h"
#include "station/tests/station_test_access.h"

namespace orvante::station {
namespace {

using test_support::ReadFile;

class LiveRoadTest : public StationFixture {
 protected:
  LiveRoadTest() : StationFixture(Noon()) { station.SetCaptureFolder(dir.path().string()); }

  std::string CapturePath() const { return dir / "2022-02-17_orvante.kss"; }
};

TEST_F(LiveRoadTest, ABeaconIsStampedListedDecodedSelectedAndCaptured) {
  SetSelectedField(station, 5);
  const std::string octets = BeaconOctets(1);
  const std::string frame = KissFrameOf(octets);
  station.OnLiveBytes(frame);

  EXPECT_EQ(view.dump, "2022-02-17 12:00:00.250 | " + Hex(octets) + "\r\n");
  ASSERT_EQ(station.history().Count(), 1);
  EXPECT_EQ(station.history().RecordAt(1).RxTimestamp, "2022-02-17 12:00:00.250");
  decoding::TelemetryRecord expected;
  decoding::DecodeValues(station.frame_buffer(), expected);
  EXPECT_EQ(station.history().RecordAt(1).Values, expected.Values);
  for (std::size_t i = 0; i < octets.size(); ++i) {
    EXPECT_EQ(station.frame_buffer().At(static_cast<int>(i) + 1),
              static_cast<std::uint8_t>(octets[i]));
  }
  EXPECT_EQ(station.selected_field(), 5);
  EXPECT_EQ(view.charts_drawn, 1);
  EXPECT_EQ(view.status,
            std::to_string(frame.size()) + " bytes has been added to " + CapturePath());
  EXPECT_EQ(ReadFile(CapturePath()),
            "\xC0\x09"
            "2022-02-17 12:00:00.250 UTC\xC0" +
                frame);
  EXPECT_EQ(station.current_rx_timestamp(), "2022-02-17 12:00:00.250 UTC");
}

TEST_F(LiveRoadTest, ABeaconListenerHearsEveryBeaconAlsoWithAFullHistory) {
  std::string beacons;
  for (int n = 1; n <= decoding::FrameHistory::HistoryCapacity; ++n)
    beacons += KissFrameOf(BeaconOctets(n));
  station.OnLiveBytes(beacons);
  ASSERT_TRUE(station.history().Full());
  std::vector<std::string> heard;
  station.SetLiveBeaconListener(
      [&](const std::string& rx_stamp, const decoding::FrameBuffer& frame) {
        heard.push_back(rx_stamp + " " + std::to_string(frame.At(17)));
      });
  station.OnLiveBytes(KissFrameOf(std::string(100, '\x11')) + KissFrameOf(BeaconOctets(7)));
  EXPECT_EQ(heard, std::vector<std::string>{
                       "2022-02-17 12:00:00.250 " +
                       std::to_string(static_cast<std::uint8_t>(BeaconOctets(7)[16]))});
  station.SetLiveBeaconListener(nullptr);
  station.OnLiveBytes(KissFrameOf(BeaconOctets(8)));
  EXPECT_EQ(heard.size(), 1u);
}

TEST_F(LiveRoadTest, FramesAreCutFromTheStreamWhateverTheReads) {
  const std::string first = KissFrameOf(BeaconOctets(1));
  const std::string second = KissFrameOf(BeaconOctets(2));
  station.OnLiveBytes(first + second.substr(0, 100));
  EXPECT_EQ(station.history().Count(), 1);
  station.OnLiveBytes(second.substr(100) + KissFrameOf(BeaconOctets(3)));
  EXPECT_EQ(station.history().Count(), 3);
  EXPECT_EQ(ReadFile(CapturePath()).size(),
            3 * 30 + first.size() + second.size() + KissFrameOf(BeaconOctets(3)).size());
}

TEST_F(LiveRoadTest, FramesOf45OctetsLeaveNoTraceAnd46AreNotDecoded) {
  station.OnLiveBytes(KissFrameOf(std::string(45, '\x11')));
  EXPECT_EQ(view.dump, "");
  EXPECT_TRUE(view.statuses.empty());
  EXPECT_EQ(view.charts_drawn, 0);
  EXPECT_EQ(station.frame_buffer().At(1), 0);
  EXPECT_FALSE(std::filesystem::exists(CapturePath()));

  station.OnLiveBytes(KissFrameOf(std::string(46, '\x22')));
  EXPECT_EQ(view.dump, "2022-02-17 12:00:00.250 | " + std::string(92, '2') + "\r\n");
  EXPECT_EQ(station.frame_buffer().At(46), 0x22);
  EXPECT_EQ(station.frame_buffer().At(47), 0);
  EXPECT_EQ(station.history().Count(), 0);
  EXPECT_EQ(view.charts_drawn, 1);
  EXPECT_EQ(view.status, "49 bytes has been added to " + CapturePath());
}

TEST_F(LiveRoadTest, LongFramesFillTheBufferTo280AndAFailedCaptureIsReported) {
  // A capture folder that cannot be made: a file is in its way.
  const std::string blocked = dir.Write("blocked", "x") + "/captures";
  station.SetCaptureFolder(blocked);
  station.OnLiveBytes(KissFrameOf(std::string(300, '\x33')));
  EXPECT_EQ(station.frame_buffer().At(280), 0x33);
  EXPECT_EQ(view.status, "303 bytes could not be added to " + blocked +
                             "/2022-02-17_orvante.kss: the folder " + blocked +
                             " could not be created: Not a directory");
  station.OnLiveBytes(KissFrameOf(BeaconOctets(4)));
  EXPECT_EQ(station.history().Count(), 1);
}

TEST_F(LiveRoadTest, ManyFramesGoToOneOpenCaptureFileEachReadableAtOnce) {
  std::size_t size = 0;
  for (int i = 0; i < 50; ++i) {
    const std::string frame = KissFrameOf(BeaconOctets(i));
    station.OnLiveBytes(frame);
    size += 30 + frame.size();
    const std::string bytes = ReadFile(CapturePath());
    ASSERT_EQ(bytes.size(), size) << i;
    ASSERT_TRUE(bytes.ends_with(frame)) << i;
  }
  EXPECT_EQ(station.capture_opens(), 1);
  // A new connection opens the file again.
  station.OnLiveConnectionStarted();
  station.OnLiveBytes(KissFrameOf(BeaconOctets(1)));
  EXPECT_EQ(station.capture_opens(), 2);
}

TEST_F(LiveRoadTest, CapturedFramesReadBackByTheKissImportGiveTheSameRecords) {
  clock.step_nanoseconds = 7'000'000;
  std::string stream;
  for (int seed = 0; seed < 12; ++seed)
    stream += KissFrameOf(BeaconOctets(seed));
  stream += KissFrameOf(std::string(60, '\x44'));
  // Arbitrary read sizes, as TCP may cut the stream.
  for (std::size_t pos = 0; pos < stream.size(); pos += 97)
    station.OnLiveBytes(stream.substr(pos, 97));
  ASSERT_EQ(station.history().Count(), 12);
  std::vector<decoding::TelemetryRecord> live;
  for (int i = 1; i <= 12; ++i)
    live.push_back(station.history().RecordAt(i));

  History(station).ResetHistory();
  view.ClearDump();
  station.ImportKissFiles({CapturePath()});
  ASSERT_EQ(station.history().Count(), 12);
  for (int i = 1; i <= 12; ++i) {
    const auto& imported = station.history().RecordAt(i);
    EXPECT_EQ(imported.Values, live[static_cast<std::size_t>(i - 1)].Values) << i;
    EXPECT_EQ(imported.ObcTimestamp, live[static_cast<std::size_t>(i - 1)].ObcTimestamp) << i;
    // The capture stamp is the clock's next reading, with " UTC" behind it.
    EXPECT_EQ(imported.RxTimestamp.size(), 27u);
    EXPECT_EQ(imported.RxTimestamp.substr(23), " UTC");
  }
  EXPECT_EQ(station.history().RecordAt(1).RxTimestamp, "2022-02-17 12:00:00.264 UTC");
  EXPECT_NE(view.dump.find(":  | len:  | 61\r\n"), std::string::npos);
}

TEST_F(LiveRoadTest, CountersTellEveryKindOfFrame) {
  const std::string beacon = KissFrameOf(BeaconOctets(1));
  station.OnLiveBytes(beacon);
  station.OnLiveBytes(KissFrameOf(std::string(100, 'x')));  // listed, never decoded
  station.OnLiveBytes(KissFrameOf(std::string(20, 'y')));   // too short to leave a trace
  // Over the deframer's limit, then a beacon that still gets through.
  station.OnLiveBytes("\xC0" + std::string(5000, 'z') + beacon);
  station.OnLiveBytes(beacon.substr(0, 120));  // the connection is lost mid-frame
  station.OnLiveConnectionStarted();
  station.OnLiveConnectionStarted();  // nothing more is cut off

  const StationCounters c = station.counters();
  EXPECT_EQ(c.received, 4u);
  EXPECT_EQ(c.decoded, 2u);
  EXPECT_EQ(c.wrong_length, 2u);
  EXPECT_EQ(c.overlong, 1u);
  EXPECT_EQ(c.cut_off, 1u);
  EXPECT_EQ(c.history_full, 0u);
  EXPECT_EQ(c.last_frame_stamp, "2022-02-17 12:00:00.250");
  EXPECT_EQ(c.last_frame_second, 1645099200);
  // 3 traced frames in the 30 s since the station started.
  EXPECT_DOUBLE_EQ(c.FramesPerMinute(1645099200 + 30), 6.0);
  EXPECT_DOUBLE_EQ(c.FramesPerMinute(1645099200 + 600), 0.0);
  EXPECT_EQ(station.capture_path(), CapturePath());
  EXPECT_EQ(station.capture_error(), "");
}

TEST_F(LiveRoadTest, TheRateOfAConnectionMadeLateCountsFromThatConnection) {
  // The window started at noon; the server is first reached half an hour later.
  clock.reading.local.minute = 30;
  station.OnLiveConnectionStarted();
  for (int n = 1; n <= 5; ++n)
    station.OnLiveBytes(KissFrameOf(BeaconOctets(n)));
  // 5 frames in the 30 s since the connection, not since start-up.
  EXPECT_DOUBLE_EQ(station.counters().FramesPerMinute(1645101000 + 30), 10.0);
  // A reconnect after frames came keeps counting from the first connection.
  station.OnLiveConnectionStarted();
  EXPECT_DOUBLE_EQ(station.counters().FramesPerMinute(1645101000 + 60), 5.0);
}

TEST_F(LiveRoadTest, AFullHistoryStaysVisibleBesideTheCaptureMessage) {
  const std::string beacon = KissFrameOf(BeaconOctets(1));
  for (int n = 0; n < decoding::FrameHistory::HistoryCapacity; ++n)
    station.OnLiveBytes(beacon);
  EXPECT_EQ(view.status.find("history full"), std::string::npos);
  station.OnLiveBytes(beacon);
  EXPECT_EQ(view.status, std::to_string(beacon.size()) + " bytes has been added to " +
                             CapturePath() + "; history full (1000 records)");
  EXPECT_EQ(station.counters().history_full, 1u);
  EXPECT_EQ(station.counters().decoded, 1000u);
}

TEST_F(LiveRoadTest, FollowingTheNewestFrameMovesTheBrowserToIt) {
  clock.step_nanoseconds = 1'000'000'000;  // every frame a later stamp
  for (const bool follow : {false, true}) {
    History(station).ResetHistory();
    station.SetFollowNewest(follow);
    for (int n = 1; n <= 3; ++n)
      station.OnLiveBytes(KissFrameOf(BeaconOctets(n)));
    EXPECT_EQ(station.browser_position(), follow ? 3 : 1) << follow;
    EXPECT_EQ(view.scroll_position, follow ? 3 : 1);
    EXPECT_EQ(view.rx_line.find(station.history().RecordAt(follow ? 3 : 1).RxTimestamp) !=
                  std::string::npos,
              true);
  }
}

// Frames that find the history full change neither grid nor chart, so neither is drawn
// again; a browser not on the newest record still follows once following is turned on.
TEST_F(LiveRoadTest, FramesFindingTheHistoryFullDrawNothingUntilTheBrowserMustMove) {
  for (int n = 1; n <= decoding::FrameHistory::HistoryCapacity; ++n)
    station.OnLiveBytes(KissFrameOf(BeaconOctets(n)));
  station.MoveBrowser(10);
  const int charts = view.charts_drawn;
  station.OnLiveBytes(KissFrameOf(BeaconOctets(1001)));
  EXPECT_EQ(view.charts_drawn, charts);
  EXPECT_EQ(station.browser_position(), 10);

  station.SetFollowNewest(true);
  station.OnLiveBytes(KissFrameOf(BeaconOctets(1002)));
  EXPECT_EQ(station.browser_position(), 1000);
  EXPECT_EQ(view.scroll_position, 1000);
  const int following = view.charts_drawn;
  station.OnLiveBytes(KissFrameOf(BeaconOctets(1003)));
  EXPECT_EQ(view.charts_drawn, following);
  EXPECT_EQ(station.counters().history_full, 3u);
}

// Deferred redraws: every frame is decoded, captured and listed at once, but the grid and
// chart are drawn only by RedrawLive, and then with the last frame's state.
TEST_F(LiveRoadTest, DeferredRedrawsDrawTheLastStateOnce) {
  station.DeferLiveRedraws(true);
  std::string stream;
  for (int seed = 0; seed < 5; ++seed)
    stream += KissFrameOf(BeaconOctets(seed));
  station.OnLiveBytes(stream);
  EXPECT_EQ(station.history().Count(), 5);
  EXPECT_EQ(view.charts_drawn, 0);
  EXPECT_TRUE(station.live_redraw_due());
  EXPECT_EQ(std::count(view.dump.begin(), view.dump.end(), '\n'), 5);
  EXPECT_NE(ReadFile(CapturePath()).find(KissFrameOf(BeaconOctets(4))), std::string::npos);
  // The status and address lines wait for the redraw too, which shows the last frame's.
  EXPECT_TRUE(view.statuses.empty());
  EXPECT_EQ(view.address_line, "");

  station.RedrawLive();
  EXPECT_EQ(view.charts_drawn, 1);
  EXPECT_FALSE(station.live_redraw_due());
  EXPECT_EQ(view.statuses,
            std::vector<std::string>{std::to_string(KissFrameOf(BeaconOctets(4)).size()) +
                                     " bytes has been added to " + CapturePath()});
  EXPECT_NE(view.address_line, "");
  // What a selection of the field would show now.
  const auto shown = view.cells;
  station.SelectField(station.selected_field());
  EXPECT_EQ(view.cells, shown);
  // Nothing due: nothing drawn.
  station.RedrawLive();
  EXPECT_EQ(view.charts_drawn, 2);
}

// A rolling history: a live frame that finds the history full drops the oldest record; the
// browser stays on the record it shows. Without it the Part's full history stays as it is.
TEST_F(LiveRoadTest, ARollingHistoryDropsTheOldestAndKeepsTheShownRecord) {
  for (int n = 1; n <= 1000; ++n)
    station.OnLiveBytes(KissFrameOf(BeaconOctets(n)));
  ASSERT_EQ(station.history().Count(), 1000);
  const auto last = station.history().RecordAt(1000).Values;
  station.OnLiveBytes(KissFrameOf(BeaconOctets(1001)));
  EXPECT_EQ(station.counters().history_full, 1u);
  EXPECT_EQ(station.history().RecordAt(1000).Values, last);

  station.SetRollingHistory(true);
  station.MoveBrowser(500);
  const auto shown = station.history().RecordAt(500).Values;
  station.OnLiveBytes(KissFrameOf(BeaconOctets(1002)));
  EXPECT_EQ(station.history().Count(), 1000);
  EXPECT_EQ(station.browser_position(), 499);
  EXPECT_EQ(station.history().RecordAt(499).Values, shown);
  decoding::TelemetryRecord newest;
  decoding::DecodeValues(station.frame_buffer(), newest);
  EXPECT_EQ(station.history().RecordAt(1000).Values, newest.Values);
  EXPECT_EQ(station.counters().decoded, 1001u);
}

// "Clear History" empties what the window shows and keeps the capture file.
TEST_F(LiveRoadTest, ClearHistoryEmptiesHistoryGridAndChartButNotTheCapture) {
  station.OnLiveBytes(KissFrameOf(BeaconOctets(1)) + KissFrameOf(BeaconOctets(2)));
  const std::string captured = ReadFile(CapturePath());
  station.ClearHistory();
  EXPECT_EQ(station.history().Count(), 0);
  EXPECT_EQ(station.browser_maximum(), 0);
  EXPECT_EQ(view.cells[0], "");
  EXPECT_EQ(view.dump, "");
  EXPECT_EQ(ReadFile(CapturePath()), captured);
  station.OnLiveBytes(KissFrameOf(BeaconOctets(3)));
  EXPECT_EQ(station.history().Count(), 1);
}

}  // namespace
}  // namespace orvante::station
