#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>

#include "archive/tests/archive_fixture.h"
#include "station/tests/station_fixture.h"
#include "station/tests/station_test_access.h"
#include "tests/support/capture_files.h"

namespace orvante::station {
namespace {

using test_support::ReadFile;

// Answers the dialog with a range, after asking for its count as the real one does.
class FakeArchiveDialog : public ArchiveRangeDialog {
 public:
  std::optional<archive::TimeRange> ChooseRange(const Counter& count) override {
    if (range) shown_count = count(*range);
    return range;
  }
  std::optional<archive::TimeRange> range;
  std::int64_t shown_count = -1;
};

class StationArchiveTest : public StationFixture {
 protected:
  StationArchiveTest() : StationFixture(Noon()) {
    station.SetCaptureFolder(dir.path().string());
    station.SetArchive(std::make_unique<ArchiveRoad>(path), "127.0.0.1:8001");
  }

  // Beacons first to last, archived from the command line.
  void Archive(int first, int last) {
    archive::Archive archive(path);
    archive::ArchiveWriter writer(archive, 1000);
    for (int n = first; n <= last; ++n) {
      writer.Add(archive::Beacon(n), archive::Stamp(n), archive::Road::Batch, "x.kss");
    }
  }

  archive::Summary Summary() { return archive::Archive(path).GetSummary(); }

  std::string path = dir / "a.sqlite";
};

TEST_F(StationArchiveTest, EveryRoadWritesIntoTheArchiveAndAFrameIsKeptOnce) {
  const std::string beacon = BeaconOctets(1);
  station.OnLiveBytes(KissFrameOf(beacon) + KissFrameOf(std::string(60, '\x22')));
  EXPECT_NE(view.status.find("bytes has been added to"), std::string::npos)
      << "the capture is told";
  station.SettleArchive();
  EXPECT_EQ(Summary().receptions, 2);

  // The day's capture file holds the live frames with the times they were archived with.
  const std::string capture = dir / "2022-02-17_orvante.kss";
  station.ImportKissFiles({capture});
  // The same beacon in a SatNOGS export: heard again at another time.
  const std::string export_path =
      dir.Write("pass.csv", "timestamp|frame\r\n2022-02-17 12:30:00|" + Hex(beacon) + "\r\n");
  station.ImportSatnogsFiles({export_path});

  const archive::Summary summary = Summary();
  EXPECT_EQ(summary.frames, 2);
  EXPECT_EQ(summary.not_decodable_frames, 1);
  EXPECT_EQ(summary.receptions, 3);
  EXPECT_EQ(summary.first, "2022-02-17 12:00:00.250");
  EXPECT_EQ(summary.last, "2022-02-17 12:30:00.000");
  EXPECT_EQ(station.archive_problem(), "");
}

TEST_F(StationArchiveTest, TheSerialRoadSharesHistoryCaptureAndArchiveButCountsApart) {
  station.SetSerialSource("/dev/ttyUSB0");
  const std::string serial_beacon = KissFrameOf(BeaconOctets(2));
  station.OnLiveBytes(KissFrameOf(BeaconOctets(1)));
  // A frame cut by a pulled adapter is counted on the serial road only, and never joined
  // to the bytes after it comes back.
  station.OnSerialBytes(serial_beacon + KissFrameOf(std::string(60, '\x22')) +
                        serial_beacon.substr(0, 100));
  station.OnSerialConnectionStarted();
  station.OnSerialBytes(serial_beacon.substr(100));
  station.OnSerialBytes(serial_beacon);

  EXPECT_EQ(station.counters().received, 1u);
  EXPECT_EQ(station.counters().cut_off, 0u);
  const StationCounters serial = station.serial_counters();
  EXPECT_EQ(serial.received, 3u);
  EXPECT_EQ(serial.decoded, 2u);
  EXPECT_EQ(serial.wrong_length, 1u);
  EXPECT_EQ(serial.cut_off, 1u);
  EXPECT_EQ(station.history().Count(), 3);
  EXPECT_EQ(view.dump.substr(view.dump.rfind(" | ") + 3, 8), Hex(BeaconOctets(2)).substr(0, 8));
  EXPECT_EQ(station.capture_path(), dir / "2022-02-17_orvante.kss");

  station.SettleArchive();
  const archive::Summary archived = Summary();
  EXPECT_EQ(archived.frames, 3);
  EXPECT_EQ(archived.not_decodable_frames, 1);
  // The capture file holds both roads' frames, readable as one import.
  station.ImportKissFiles({station.capture_path()});
  EXPECT_EQ(station.history().Count(), 6) << "the three beacons again, after the three live ones";
  EXPECT_EQ(Summary().receptions, archived.receptions) << "every captured frame was archived";
}

TEST_F(StationArchiveTest, OpenArchiveLoadsTheNewest1000AsAnImport) {
  Archive(1, 1200);
  SetCurrentInputPath(station, "/data/2022-02-14_orvante.kss");
  SetSelectedField(station, 7);
  view.dump = "older lines\r\n";
  FakeArchiveDialog dialog;
  dialog.range = archive::TimeRange{"2022-02-14 00:00:00.000", "2022-02-15 00:00:00.000"};

  station.OpenArchive(dialog);

  EXPECT_EQ(dialog.shown_count, 1200);
  ASSERT_EQ(station.history().Count(), 1000);
  EXPECT_EQ(station.history().RecordAt(1).RxTimestamp, archive::Stamp(201));
  EXPECT_EQ(station.history().RecordAt(1000).RxTimestamp, archive::Stamp(1200));
  EXPECT_EQ(std::count(view.dump.begin(), view.dump.end(), '\n'), 1000);
  EXPECT_EQ(view.dump.substr(0, 26), archive::Stamp(201) + " | ");
  EXPECT_EQ(view.status, "the newest 1000 records from the archive (1200 in the range)");
  EXPECT_EQ(station.current_input_path(), "/data/2022-02-14_orvante.kss");
  EXPECT_EQ(station.selected_field(), 0);
  EXPECT_TRUE(view.options[0]);
  EXPECT_FALSE(view.busy);
  EXPECT_EQ(Summary().receptions, 1200) << "nothing read back is archived again";

  dialog.range.reset();
  station.OpenArchive(dialog);
  EXPECT_EQ(station.history().Count(), 1000) << "a cancelled dialog changes nothing";
}

TEST_F(StationArchiveTest, RestoreHistoryRefillsFromAFilledArchiveOnly) {
  station.RestoreHistory();
  EXPECT_EQ(station.history().Count(), 0);
  EXPECT_EQ(view.status, "");

  Archive(1, 5);
  station.RestoreHistory();
  ASSERT_EQ(station.history().Count(), 5);
  EXPECT_EQ(station.history().RecordAt(5).RxTimestamp, archive::Stamp(5));
  EXPECT_EQ(view.status, "5 records from the archive");

  // At start-up the settings line and the count are one text.
  station.RestoreHistory("Settings read from /x/conf.ini");
  EXPECT_EQ(view.status, "Settings read from /x/conf.ini; 5 records from the archive");
}

TEST_F(StationArchiveTest, WithoutAnArchiveTheStationDecodesAndCapturesAndSaysWhy) {
  const std::string notes = dir.Write("notes.txt", std::string(2000, 'x'));
  station.SetArchive(std::make_unique<ArchiveRoad>(notes), "127.0.0.1:8001");
  const std::string problem =
      "Archive not in use: " + notes + ": is not an SQLite database (file is not a database)";
  EXPECT_EQ(view.status, problem);
  EXPECT_EQ(station.archive_problem(), problem);

  station.OnLiveBytes(KissFrameOf(BeaconOctets(1)));
  EXPECT_EQ(station.history().Count(), 1);
  EXPECT_NE(ReadFile(dir / "2022-02-17_orvante.kss"), "");

  FakeArchiveDialog dialog;
  dialog.range = archive::TimeRange{};
  station.OpenArchive(dialog);
  EXPECT_EQ(dialog.shown_count, -1) << "no dialog";
  EXPECT_EQ(view.status, problem);

  station.SetArchive(std::make_unique<ArchiveRoad>(""), "127.0.0.1:8001");
  EXPECT_EQ(station.archive_problem(), "");
  station.OpenArchive(dialog);
  EXPECT_EQ(view.status, "No frame archive (ARCHIVE=NO in conf.ini)");
}

// Restored while following the newest record, the grid shows that record, written only at
// the end of the restore; not following, the first record. Either is what showing the
// record again writes.
TEST_F(StationArchiveTest, ARestoreShowsTheNewestRecordWhenFollowingItAndTheFirstOtherwise) {
  Archive(1, 30);
  for (const bool follow : {true, false}) {
    SCOPED_TRACE(follow ? "following" : "not following");
    view.cells = {};
    station.SetFollowNewest(follow);
    station.RestoreHistory();
    const int position = follow ? 30 : 1;
    EXPECT_EQ(station.browser_position(), position);
    EXPECT_NE(view.rx_line.find(archive::Stamp(position).substr(0, 19)), std::string::npos)
        << view.rx_line;
    const auto cells = view.cells;
    const std::string obc_line = view.obc_line;
    const std::string counter = view.counter;
    EXPECT_NE(cells[1], "");
    station.MoveBrowser(position);
    EXPECT_EQ(view.cells, cells);
    EXPECT_EQ(view.obc_line, obc_line);
    EXPECT_EQ(view.counter, counter);
  }
}

// Read and decoded ahead while the window is made, a restore leaves the station and the
// window as a restore that reads and decodes the archive itself: history, frame buffer,
// grid, browser, chart, address line, dump and status. Beacons written after the reading
// ahead are not in it.
TEST_F(StationArchiveTest, ARestoreDecodedAheadLeavesWhatDecodingAtTheRestoreLeaves) {
  Archive(1, 1200);
  for (const bool follow : {true, false}) {
    SCOPED_TRACE(follow ? "following" : "not following");
    struct Restored {
      CountingView view;
      FakePump pump{view};
      std::unique_ptr<Station> station;
    };
    const auto restore = [&](Restored& restored, std::unique_ptr<ArchiveRoad> road) {
      restored.station = std::make_unique<Station>(restored.view, keys, restored.pump, clock);
      restored.station->SetArchive(std::move(road), "127.0.0.1:8001");
      restored.station->SetFollowNewest(follow);
      restored.station->RestoreHistory("Settings read from /x/conf.ini");
    };
    Restored read_then;
    restore(read_then, std::make_unique<ArchiveRoad>(path));
    auto road = std::make_unique<ArchiveRoad>(path);
    road->ReadNewestAhead(decoding::FrameHistory::HistoryCapacity);
    Archive(1201 + (follow ? 0 : 10), 1210 + (follow ? 0 : 10));  // by another program
    Restored ahead;
    restore(ahead, std::move(road));

    EXPECT_EQ(ahead.view.dump_line_batches, 1) << "the dump lines made ahead";
    EXPECT_EQ(read_then.view.dump_line_batches, 0);
    const Station& a = *ahead.station;
    const Station& b = *read_then.station;
    ASSERT_EQ(a.history().Count(), 1000);
    ASSERT_EQ(b.history().Count(), 1000);
    for (int position = 1; position <= 1000; ++position) {
      const decoding::TelemetryRecord& x = a.history().RecordAt(position);
      const decoding::TelemetryRecord& y = b.history().RecordAt(position);
      for (std::size_t field = 0; field < x.Values.size(); ++field) {
        const double u = x.Values[field];
        const double t = y.Values[field];
        ASSERT_TRUE(u == t || (std::isnan(u) && std::isnan(t))) << position << ", field " << field;
      }
      ASSERT_EQ(x.RxTimestamp, y.RxTimestamp) << position;
      ASSERT_EQ(x.ObcTimestamp, y.ObcTimestamp) << position;
    }
    for (int cell = 0; cell <= decoding::FrameBuffer::LastPosition; ++cell) {
      ASSERT_EQ(a.frame_buffer().At(cell), b.frame_buffer().At(cell)) << cell;
    }
    EXPECT_EQ(a.browser_position(), b.browser_position());
    const CountingView& v = ahead.view;
    const CountingView& w = read_then.view;
    EXPECT_EQ(v.cells, w.cells);
    EXPECT_EQ(v.backgrounds, w.backgrounds);
    EXPECT_EQ(v.limit_marks, w.limit_marks);
    EXPECT_EQ(v.options, w.options);
    EXPECT_EQ(v.obc_line, w.obc_line);
    EXPECT_EQ(v.rx_line, w.rx_line);
    EXPECT_EQ(v.counter, w.counter);
    EXPECT_EQ(v.scroll_position, w.scroll_position);
    EXPECT_EQ(v.scroll_maximum, w.scroll_maximum);
    EXPECT_EQ(v.chart_title, w.chart_title);
    EXPECT_EQ(v.chart.series, w.chart.series);
    EXPECT_EQ(v.chart.row_times, w.chart.row_times);
    EXPECT_EQ(v.address_line, w.address_line);
    EXPECT_EQ(v.dump, w.dump);
    EXPECT_EQ(v.status, w.status);
  }
}

// A restart with a full archive and a rolling history: the newest record is shown while
// following it, and every live frame after it is decoded into the history and shown.
TEST_F(StationArchiveTest, ARestoredFullHistoryRollsOnWithLiveFrames) {
  Archive(1, 1200);
  station.SetRollingHistory(true);
  station.SetFollowNewest(true);
  station.RestoreHistory();
  ASSERT_EQ(station.history().Count(), 1000);
  EXPECT_EQ(station.browser_position(), 1000);
  EXPECT_EQ(station.history().RecordAt(1000).RxTimestamp, archive::Stamp(1200));

  station.OnLiveBytes(KissFrameOf(BeaconOctets(5000)) + KissFrameOf(BeaconOctets(5001)));
  EXPECT_EQ(station.history().Count(), 1000);
  EXPECT_EQ(station.history().RecordAt(1).RxTimestamp, archive::Stamp(203));
  EXPECT_EQ(station.history().RecordAt(999).RxTimestamp.substr(0, 10), "2022-02-17");
  EXPECT_EQ(station.browser_position(), 1000);
  EXPECT_EQ(station.counters().decoded, 2u);
  EXPECT_EQ(station.counters().history_full, 0u);
  EXPECT_EQ(view.status.find("history full"), std::string::npos) << view.status;
}

// An import that fills the history says how many frames went only into the archive.
TEST_F(StationArchiveTest, AnImportBeyondTheHistoryNamesWhatOnlyTheArchiveHolds) {
  station.ImportKissFiles({dir.Write("big.kss", test_support::CaptureBytes(1, 1003))});
  EXPECT_EQ(station.history().Count(), 1000);
  EXPECT_EQ(view.status, "history full (1000 records); 3 more frames are in the archive");
  EXPECT_EQ(Summary().receptions, 1003);
}

// The station window's Archive section: the file, its counts and the last live write, read
// on the archive's thread.
TEST_F(StationArchiveTest, ArchiveFactsFollowTheLiveWrites) {
  ArchiveFacts facts = station.archive_facts();
  EXPECT_EQ(facts.path, path);
  EXPECT_EQ(facts.last_live_write, "");
  station.OnLiveBytes(KissFrameOf(BeaconOctets(1)));
  station.archive_facts();
  station.SettleArchive();
  facts = station.archive_facts();
  EXPECT_EQ(facts.frames, 1);
  EXPECT_EQ(facts.receptions, 1);
  EXPECT_EQ(facts.waiting, 0u);
  EXPECT_EQ(facts.last_live_write, "2022-02-17 12:00:00.250 UTC");
  ASSERT_TRUE(facts.size.has_value());
  EXPECT_GT(*facts.size, 0u);
  EXPECT_EQ(facts.problem, "");
}

// Another program holds the archive's lock far longer than a live frame may wait: the
// live road goes on at once (the frames are decoded and captured), the frames wait on the
// archive's thread, the status line and the Archive section tell it, and once the lock is
// gone they are archived.
TEST_F(StationArchiveTest, ALockedArchiveNeverHoldsUpTheLiveRoad) {
  station.SetArchive(std::make_unique<ArchiveRoad>(path, 30000), "127.0.0.1:8001");
  archive::Archive other(path);
  other.connection().Execute("BEGIN IMMEDIATE");
  station.OnLiveBytes(KissFrameOf(BeaconOctets(1)) + KissFrameOf(BeaconOctets(2)));
  EXPECT_EQ(station.history().Count(), 2);
  EXPECT_NE(view.status.find("bytes has been added to"), std::string::npos) << view.status;
  const ArchiveFacts facts = station.archive_facts();
  EXPECT_EQ(facts.waiting, 2u) << "written before the lock went";
  other.connection().Execute("COMMIT");
  station.SettleArchive();
  EXPECT_EQ(Summary().receptions, 2);
  EXPECT_EQ(station.archive_facts().waiting, 0u);
}

// A frame captured but not archived (the program ended while the archive refused it) is
// found in the day's capture file at the next start, and only such frames are written.
TEST_F(StationArchiveTest, AtStartTheArchiveCatchesUpFromTheCaptureFiles) {
  station.OnLiveBytes(KissFrameOf(BeaconOctets(1)));
  station.SettleArchive();
  // Frames of yesterday's and today's file that never reached the archive.
  dir.Write("2022-02-16_orvante.kss", test_support::CaptureBytes(1, 3));
  const std::string today = dir / "2022-02-17_orvante.kss";
  std::ofstream(today, std::ios::binary | std::ios::app) << test_support::CaptureBytes(10, 11);
  ASSERT_EQ(Summary().receptions, 1);

  station.SetArchive(std::make_unique<ArchiveRoad>(path), "127.0.0.1:8001");
  station.CatchUpFromCaptures();
  station.SettleArchive();
  EXPECT_EQ(Summary().receptions, 6);
  EXPECT_EQ(view.status, "5 frames of 2 capture files missing from the archive, written now");
  EXPECT_EQ(station.archive_facts().caught_up,
            "5 frames of 2 capture files missing from the archive");

  view.status.clear();
  station.SetArchive(std::make_unique<ArchiveRoad>(path), "127.0.0.1:8001");
  station.CatchUpFromCaptures();
  station.SettleArchive();
  EXPECT_EQ(Summary().receptions, 6);
  EXPECT_EQ(view.status, "") << "nothing to tell when nothing was missing";
  EXPECT_EQ(station.archive_facts().caught_up,
            "0 frames of 2 capture files missing from the archive");
}

}  // namespace
}  // namespace orvante::station
