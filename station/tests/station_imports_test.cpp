#include <gtest/gtest.h>

#include <algorithm>

#include "decoding/beacon_decoder.h"
#include "export/csv_export.h"
#include "station/tests/station_fixture.h"
#include "station/tests/station_test_access.h"

namespace orvante::station {
namespace {

using test_support::ReadFile;
using namespace std::string_literals;

const std::string F(1, intake::FEND);

std::string StampRecord(const std::string& stamp) {
  return F + "\x09" + stamp + " UTC" + F;
}

class ImportTest : public StationFixture {
 protected:
  void ExpectClosedWithField0() {
    EXPECT_FALSE(view.busy);
    EXPECT_TRUE(view.options[0]);
    EXPECT_EQ(station.selected_field(), 0);
    EXPECT_EQ(view.counter, "#" + std::to_string(station.browser_position()) + " / " +
                                std::to_string(station.browser_maximum()));
  }
};

TEST_F(ImportTest, KissFilesAreListedDecodedAndClosedOneByOne) {
  std::string beacon = BeaconOctets(1);
  beacon[16] = '\x01';  // octet 17
  const std::string first =
      dir.Write("2022-02-17_orvante.kss",
                StampRecord("2022-02-17 21:56:40.123") + KissFrameOf(beacon) +
                    KissFrameOf(std::string(19, '\x05')) + StampRecord("2022-02-17 21:57:00.000"));
  const std::string second =
      dir.Write("2022-02-18_orvante.kss",
                KissFrameOf(BeaconOctets(2)) + StampRecord("2022-02-18 00:00:01.000"));
  SetSelectedField(station, 9);
  view.options[0] = false;

  station.ImportKissFiles({first, second});

  // Octet 17 of the 20-byte record is its own; shorter records leave an older one there.
  EXPECT_EQ(view.dump,
            "1:  | len:  | 273\r\n"
            "5:  | len:  | 20\r\n" +
                std::to_string(static_cast<unsigned char>(BeaconOctets(2)[16])) +
                ":  | len:  | 273\r\n");
  // The dump reaches the view before each turn of the event loop.
  EXPECT_EQ(pump.dumps_at_turns, (std::vector<std::string>{"",
                                                           "1:  | len:  | 273\r\n"
                                                           "5:  | len:  | 20\r\n"}));
  ASSERT_EQ(station.history().Count(), 2);
  EXPECT_EQ(station.history().RecordAt(1).RxTimestamp, "2022-02-17 21:56:40.123 UTC");
  // A frame before a file's first stamp carries the last stamp of the file before.
  EXPECT_EQ(station.history().RecordAt(2).RxTimestamp, "2022-02-17 21:57:00.000 UTC");
  EXPECT_EQ(station.current_rx_timestamp(), "2022-02-18 00:00:01.000 UTC");
  EXPECT_EQ(station.current_input_path(), second);
  EXPECT_EQ(view.statuses, (std::vector<std::string>{first, second}));
  EXPECT_EQ(view.busy_changes, (std::vector<bool>{false, false}));
  EXPECT_EQ(station.frame_buffer().At(0), 0);
  ExpectClosedWithField0();
}

// A capture file comes from outside: line ends, NUL, ";" and other control characters in
// its time-stamp records must not add or shift CSV rows, nor reach the grid or the chart.
TEST_F(ImportTest, ForgedStampCharactersReachNoOutputAsThemselves) {
  const std::string forged_rows = "2022\r\nFORGED;1;2;3;4;5;6";
  const std::string forged_cells = "2022-02-17 21:56:40\x00;0\x1b;"s;
  ASSERT_EQ(forged_rows.size(), 24u);
  ASSERT_EQ(forged_cells.size(), 24u);
  const std::string file = dir.Write(
      "forged.kss", F + "\x09" + forged_rows + "UTC" + F + KissFrameOf(BeaconOctets(1)) + F +
                        "\x09" + forged_cells + "UTC" + F + KissFrameOf(BeaconOctets(2)));

  station.ImportKissFiles({file});

  ASSERT_EQ(station.history().Count(), 2);
  const std::string csv = exports::CsvContent(station.history());
  std::vector<std::string> rows;
  for (std::size_t start = 0, end; (end = csv.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    rows.push_back(csv.substr(start, end - start));
  }
  ASSERT_EQ(rows.size(), 3u);
  for (const std::string& row : rows) {
    EXPECT_EQ(std::count(row.begin(), row.end(), ';'), 138) << row;
    EXPECT_EQ(row.find_first_of("\r\n\x1b"s + '\0'), std::string::npos) << row;
  }
  EXPECT_TRUE(rows[1].starts_with("2022??FORGED?1?2?3?4?5?6UTC;")) << rows[1];
  EXPECT_TRUE(rows[2].starts_with("2022-02-17 21:56:40??0??UTC;")) << rows[2];
  EXPECT_EQ(view.rx_line, "RX Timestamp: 2022??FORGED?1?2?3?4?5?6UTC");
  for (const std::string& label : view.chart.row_labels) {
    EXPECT_EQ(label.find_first_of("\r\n;\x1b"s + '\0'), std::string::npos);
  }
}

TEST_F(ImportTest, KissFilesWithoutFramesOrUnreadableStillClose) {
  const std::string stamps_only = dir.Write("a.kss", StampRecord("2022-02-17 21:56:40.123"));
  const std::string csv = dir.Write("b.csv", "timestamp,frame\r\n2022-02-17 21:56:40,00\r\n");
  const std::string missing = dir / "c.kss";
  const std::string folder = dir.path().string();
  const std::string good = dir.Write("d.kss", KissFrameOf(BeaconOctets(3)));

  station.ImportKissFiles({stamps_only, csv, missing, folder, good});

  EXPECT_EQ(view.dump.find("len:  | 273"), view.dump.size() - 13);
  EXPECT_EQ(station.history().Count(), 1);
  EXPECT_EQ(pump.turns(), 5);
  EXPECT_EQ(view.busy_changes.size(), 5u);
  EXPECT_EQ(view.statuses[3], "Cannot read " + missing + ": No such file or directory");
  EXPECT_EQ(view.statuses[5], "Cannot read " + folder + ": not a regular file");
  EXPECT_EQ(view.status, good);
  ExpectClosedWithField0();

  station.ImportKissFiles({});
  EXPECT_EQ(pump.turns(), 5);
}

// Beyond the history's capacity every frame says "history full": the text changes at most
// ten times a second, and ends as it would after every frame.
TEST_F(ImportTest, HistoryFullIsToldFewTimesAndLast) {
  std::string bytes;
  for (int i = 0; i < 1500; ++i)
    bytes += KissFrameOf(BeaconOctets(i));
  const std::string path = dir.Write("many.kss", bytes);
  station.ImportKissFiles({path});
  EXPECT_EQ(station.history().Count(), 1000);
  EXPECT_EQ(view.status, Station::kHistoryFull);
  EXPECT_LT(std::count(view.statuses.begin(), view.statuses.end(), Station::kHistoryFull), 20);
  EXPECT_EQ(view.address_line, decoding::AddressLine(station.frame_buffer()));

  // A file that cannot be read after a full history: its reason is the last status.
  const std::string missing = dir / "missing.kss";
  station.ImportKissFiles({path, missing});
  EXPECT_EQ(view.status, "Cannot read " + missing + ": No such file or directory");
}

TEST_F(ImportTest, KissDumpGoesToTheViewInBatches) {
  std::string bytes;
  for (int i = 0; i < 2500; ++i)
    bytes += KissFrameOf(
        "\x07"
        "abc");
  station.ImportKissFiles({dir.Write("many.kss", bytes)});
  // Batches at the turns of the event loop, whose number depends on the machine's speed,
  // and at the end: never a line at a time.
  EXPECT_GE(view.dump_appends, 1);
  EXPECT_LE(view.dump_appends, pump.turns() + 2);
  EXPECT_LE(view.dump_appends, 6);
  EXPECT_EQ(view.dump.size(), 2500 * "0:  | len:  | 5\r\n"s.size());
}

std::string SatnogsLine(int second, int seed) {
  return "2022-02-17 21:56:" + std::string(second < 10 ? "0" : "") + std::to_string(second) + "," +
         Hex(BeaconOctets(seed));
}

TEST_F(ImportTest, SatnogsFileIsImportedBottomUpWithItsCountLines) {
  const std::string path =
      dir.Write("obs.csv", "timestamp,frame\r\n" + SatnogsLine(1, 1) + "\r\n" + SatnogsLine(2, 2) +
                               "\r\n" + SatnogsLine(2, 2) + "\r\n" + SatnogsLine(3, 3) + "\r\n");
  station.ImportSatnogsFiles({path});

  EXPECT_EQ(view.dump, "records from SatNOGS: 5\r\nafter removing duplicates: 4\r\n\r\n");
  ASSERT_EQ(station.history().Count(), 3);
  EXPECT_EQ(station.history().RecordAt(1).RxTimestamp, "2022-02-17 21:56:03");
  EXPECT_EQ(station.history().RecordAt(3).RxTimestamp, "2022-02-17 21:56:01");
  EXPECT_EQ(station.current_rx_timestamp(), "2022-02-17 21:56:01");
  EXPECT_EQ(station.current_input_path(), path);
  EXPECT_EQ(view.status, path);
  EXPECT_EQ(view.busy_changes, (std::vector<bool>{true, false}));
  EXPECT_EQ(pump.turns(), 1);
  ExpectClosedWithField0();
}

TEST_F(ImportTest, SatnogsLinesOf544HexDigitsAreDecodedAnd542AreNot) {
  const std::string short_line = SatnogsLine(2, 2).substr(0, 20 + 542);
  station.ImportSatnogsFiles(
      {dir.Write("obs.csv", "h\r\n" + SatnogsLine(1, 1) + "\r\n" + short_line + "\r\n")});
  ASSERT_EQ(station.history().Count(), 1);
  EXPECT_EQ(station.history().RecordAt(1).RxTimestamp, "2022-02-17 21:56:01");
  // The short line was stored before the decoded one; its octets below 272 were overwritten.
  EXPECT_EQ(station.frame_buffer().At(272), static_cast<std::uint8_t>(BeaconOctets(1)[271]));
}

TEST_F(ImportTest, SatnogsLfFileIsReadButNeverWritten) {
  const std::string bytes = "timestamp,frame\n" + SatnogsLine(1, 1) + "\n" + SatnogsLine(2, 2);
  const std::string path = dir.Write("obs.csv", bytes);
  station.ImportSatnogsFiles({path});
  EXPECT_EQ(view.dump, "records from SatNOGS: 2\r\nafter removing duplicates: 2\r\n\r\n");
  EXPECT_EQ(station.history().Count(), 2);  // the last line has no line end and is imported too
  EXPECT_EQ(ReadFile(path), bytes);
}

TEST_F(ImportTest, SatnogsEmptyAndHeaderOnlyFilesShowTheirCounts) {
  station.ImportSatnogsFiles(
      {dir.Write("empty.csv", ""), dir.Write("header.csv", "timestamp,frame")});
  EXPECT_EQ(view.dump,
            "records from SatNOGS: -1\r\nafter removing duplicates: -1\r\n\r\n"
            "records from SatNOGS: 0\r\nafter removing duplicates: 0\r\n\r\n");
  EXPECT_EQ(view.busy_changes, (std::vector<bool>{true, false, true, false}));
}

TEST_F(ImportTest, SatnogsUnreadableFileEndsTheCommand) {
  const std::string good = dir.Write("a.csv", "h\r\n" + SatnogsLine(1, 1) + "\r\n");
  const std::string missing = dir / "b.csv";
  station.ImportSatnogsFiles({good, missing, good});
  EXPECT_EQ(station.history().Count(), 1);
  EXPECT_EQ(view.status, "Cannot read " + missing + ": No such file or directory");
  EXPECT_EQ(station.current_input_path(), missing);
  EXPECT_EQ(pump.turns(), 1);
}

TEST_F(ImportTest, SatnogsTurnsEveryHundredthLineAndLetsALiveFrameIn) {
  std::string bytes = "h\r\n";
  for (int i = 1; i <= 250; ++i)
    bytes += SatnogsLine(i % 60, i) + "\r\n";
  std::vector<std::string> counters;
  station.SetCaptureFolder(dir.path().string());
  pump.on_turn = [&] {
    counters.push_back(view.counter);
    if (pump.turns() == 2) station.OnLiveBytes(KissFrameOf(BeaconOctets(999)));
  };
  station.ImportSatnogsFiles({dir.Write("obs.csv", bytes)});

  // Turns at the start of the file, at lines 200 and 100.
  EXPECT_EQ(counters, (std::vector<std::string>{"", "200", "100"}));
  ASSERT_EQ(station.history().Count(), 251);
  // Lines 250 to 201 came first, then the live frame, then line 200 with its own time.
  EXPECT_EQ(station.history().RecordAt(50).RxTimestamp, SatnogsLine(201 % 60, 201).substr(0, 19));
  EXPECT_EQ(station.history().RecordAt(51).RxTimestamp, "1970-01-01 00:00:00.000");
  EXPECT_EQ(station.history().RecordAt(52).RxTimestamp, SatnogsLine(200 % 60, 200).substr(0, 19));
}

}  // namespace
}  // namespace orvante::station
