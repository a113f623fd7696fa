/*
 * Tests the station's export commands: the CSV of the history, the text report of the grid, the
 * snapshot and history-export names, and the export to a chosen path. Each test fills the history
 * directly through test access and sets the current input path. It then compares the written files
 * with CsvContent or TextReport of the same data, and the status line with the expected text.
 * Output names come from the input path by swapping its last extension, with a suffix added where
 * the name would be the input itself or a file of the last import.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/csv_export.h"
#include "export/safe_file.h"
#include "export/text_report.h"
#include "presentation/quiet_view.h"
#include "presentation/tests/recording_view.h"
#include "station/tests/station_test_access.h"
#include "station/tests/station_test_support.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_lines.h"

namespace orvante::station {
namespace {

using exports::CsvContent;
using exports::CsvHeaderLine;
using exports::TextReport;
using test_support::CrLfLines;
using test_support::ReadFile;
using test_support::TempFolder;
using test_support::WriteFile;

// The export commands of a station, writing into a temporary folder.
class StationExportTest : public testing::Test {
 protected:
  // Appends through test access, not through decoding, and sets only the receive stamp. It returns
  // the record so a test can fill Values in the same expression.
  decoding::TelemetryRecord& Append(const std::string& rx) {
    decoding::TelemetryRecord* record = History(station).AppendRecord();
    record->RxTimestamp = rx;
    return *record;
  }

  presentation::RecordingView view;
  presentation::FakeKeyState keys;
  presentation::NoTurns pump;
  intake::FakeClock clock;
  // Declared after the fakes it takes, because members are built in declaration order and the
  // station needs them already built.
  Station station{view, keys, pump, clock};
  TempFolder folder;
};

TEST_F(StationExportTest, NoInputFileWritesNothing) {
  // A live record with no input path: nothing is written and the path stays empty.
  Append("live frame");
  station.WriteCsvFile();
  EXPECT_EQ(view.status, "no input file");
  EXPECT_EQ(station.current_input_path(), "");
}

TEST_F(StationExportTest, WritesTheHistoryBesideTheInputFile) {
  // Values[1] lands in the third column, after the stamp and Values[0], as the row checks below
  // show.
  Append("2022-02-17 21:56:40").Values[1] = 7;
  Append("2022-02-17 21:57:40").Values[1] = 8;
  SetCurrentInputPath(station, folder / "2022-02-17_orvante.kss");
  station.WriteCsvFile();
  const std::string out = folder / "2022-02-17_orvante.csv";
  EXPECT_EQ(view.status, out + " has been written");
  const std::string content = ReadFile(out);
  EXPECT_EQ(content, CsvContent(station.history()));
  // Three line ends: the header plus two rows, each ended by CR LF.
  EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 3);
  // Each row follows the previous line's CR LF, and fields are separated and ended by ';'.
  EXPECT_NE(content.find("\r\n2022-02-17 21:56:40;0;7;"), std::string::npos);
  std::string last = "\r\n2022-02-17 21:57:40;0;8;";
  // Builds the zeros of every remaining field, so the whole last row, trailing ';' included, is
  // matched.
  for (int field = 2; field < decoding::FieldCount; ++field)
    last += "0;";
  EXPECT_TRUE(content.ends_with(last + "\r\n"));
  // A second run replaces the file and says the same.
  station.WriteCsvFile();
  // Replacing the file is reported with the same text as the first write.
  EXPECT_EQ(view.statuses.size(), 2u);
  EXPECT_EQ(view.statuses[0], view.statuses[1]);
}

TEST_F(StationExportTest, EmptyHistoryGivesTheHeaderAloneAndAFullOne1001Lines) {
  SetCurrentInputPath(station, folder / "a.kss");
  station.WriteCsvFile();
  EXPECT_EQ(ReadFile(folder / "a.csv"), CsvHeaderLine());
  // Fills up to the history's capacity rather than a fixed count; a full history gives 1001 lines,
  // the header plus 1000 rows.
  while (!station.history().Full())
    Append("t");
  station.WriteCsvFile();
  const std::string content = ReadFile(folder / "a.csv");
  EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 1001);
}

// An input that is itself a .csv gets "_decoded" added to the output name, so the input's bytes
// stay as they were.
TEST_F(StationExportTest, SatnogsInputIsNeverReplaced) {
  const std::string input = folder / "pass.csv";
  WriteFile(input, "header\r\n");
  SetCurrentInputPath(station, input);
  station.WriteCsvFile();
  EXPECT_EQ(ReadFile(input), "header\r\n");
  EXPECT_EQ(ReadFile(folder / "pass_decoded.csv"), CsvHeaderLine());
  EXPECT_EQ(view.status, folder / "pass_decoded.csv" + " has been written");
}

TEST_F(StationExportTest, DefaultInputOfTheReportGivesACsvInTheCurrentFolder) {
  const auto old_folder = std::filesystem::current_path();
  // The working folder is restored before the checks, so later tests run in the original folder
  // whatever happens here.
  std::filesystem::current_path(folder.path());
  SetCurrentInputPath(station, "orvante.tlm");
  station.WriteCsvFile();
  std::filesystem::current_path(old_folder);
  // A relative input path gives a relative name in the status.
  EXPECT_EQ(view.status, "orvante.csv has been written");
  EXPECT_EQ(ReadFile(folder / "orvante.csv"), CsvHeaderLine());
}

TEST_F(StationExportTest, FailedWriteKeepsTheEarlierFileAndNamesPathAndReason) {
  // The folder "missing" does not exist, so the write fails and the status gives the path and the
  // system's reason.
  SetCurrentInputPath(station, folder / "missing/a.kss");
  station.WriteCsvFile();
  EXPECT_EQ(view.status,
            folder / "missing/a.csv" + " could not be written: No such file or directory");
}

TEST_F(StationExportTest, CopiesTheGridAsItStands) {
  decoding::TelemetryRecord* record = History(station).AppendRecord();
  record->Values[0] = 1234;
  record->Values[10] = 1;
  // 23.4375 is shown with two decimals as 23.44.
  record->Values[40] = 23.4375;
  station.ShowRecord(1);
  const std::vector<std::string> lines = CrLfLines(TextReport(station.cell_texts()));
  ASSERT_EQ(lines.size(), 140u);
  EXPECT_EQ(lines[3], "Seconds: 1234 s");
  EXPECT_EQ(lines[3 + 10], "SD Card1 Pwr State: ON ");
  EXPECT_EQ(lines[3 + 40], "CIP temp 1: 23.44 C");
  // Field 136 is left at zero and still shows a text.
  EXPECT_EQ(lines[3 + 136], "curr System Mode: PHOENIX ");
}

TEST_F(StationExportTest, WithoutInputFileWritesOrvanteTlmAndKeepsThatPath) {
  const auto old_folder = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  // With no input path, the report becomes orvante.tlm in the working folder, and that name
  // becomes the input path.
  station.WriteTlmFile();
  // Computed before the folder is restored, so it names the folder the file went to.
  const std::string full_path = (std::filesystem::current_path() / "orvante.tlm").string();
  std::filesystem::current_path(old_folder);
  EXPECT_EQ(station.current_input_path(), "orvante.tlm");
  // The status line names the full path.
  EXPECT_EQ(view.status, full_path + " has been written");
  EXPECT_EQ(ReadFile(folder / "orvante.tlm"), TextReport(station.cell_texts()));
}

TEST_F(StationExportTest, ReportGoesBesideTheInputFile) {
  // Only the last extension is replaced: "x.y.kss" gives "x.y.tlm".
  SetCurrentInputPath(station, folder / "x.y.kss");
  station.WriteTlmFile();
  EXPECT_EQ(view.status, folder / "x.y.tlm" + " has been written");
  EXPECT_EQ(CrLfLines(ReadFile(folder / "x.y.tlm")).size(), 140u);
}

TEST_F(StationExportTest, FailedWriteNamesPathAndReason) {
  SetCurrentInputPath(station, folder / "missing/x.kss");
  station.WriteTlmFile();
  EXPECT_EQ(view.status,
            folder / "missing/x.tlm" + " could not be written: No such file or directory");
}

TEST_F(StationExportTest, SnapshotWithoutInputFileSetsTheDefaultInput) {
  // With no input path, the snapshot is named kv4_screenshot.png in the image folder, and
  // kv4_screenshot.bmp becomes the input path.
  station.SetImagePath("/pics/");
  EXPECT_EQ(station.SnapshotPath(), "/pics/kv4_screenshot.png");
  EXPECT_EQ(station.current_input_path(), "kv4_screenshot.bmp");
  SetCurrentInputPath(station, "/sat/a.kss");
  // With an input path, the snapshot takes the input's stem and the image folder.
  EXPECT_EQ(station.SnapshotPath(), "/pics/a.png");
  EXPECT_EQ(station.current_input_path(), "/sat/a.kss");
}

TEST_F(StationExportTest, HistoryExportEqualsWriteCsvFileByteForByte) {
  station.SetCaptureFolder(folder / "captures");
  // With an empty history the name has no date; with records it starts with the date of the first
  // record.
  EXPECT_EQ(station.HistoryExportName(), folder / "captures" + "/orvante_history.csv");
  Append("2022-02-17 21:56:40.250").Values[1] = 7.5;
  Append("2022-02-18 00:00:01.000").Values[136] = -3;
  EXPECT_EQ(station.HistoryExportName(), folder / "captures" + "/2022-02-17_orvante_history.csv");

  SetCurrentInputPath(station, folder / "2022-02-17_orvante.kss");
  station.WriteCsvFile();
  const std::string exported = folder / "pass.csv";
  // An export to any path gives the same bytes as WriteCsvFile.
  station.ExportHistoryCsv(exported);
  EXPECT_EQ(view.status, exported + " has been written");
  EXPECT_EQ(ReadFile(exported), ReadFile(folder / "2022-02-17_orvante.csv"));

  // Live records without an input file export all the same.
  SetCurrentInputPath(station, "");
  station.ExportHistoryCsv(folder / "live.csv");
  EXPECT_EQ(ReadFile(folder / "live.csv"), ReadFile(exported));
  station.WriteCsvFile();
  EXPECT_EQ(view.status, "no input file");
}

// A capture file may carry any name: importing "pass.tlm" and "pass.png" (from the snapshot
// folder) must not let the report or the snapshot replace them, and the status line says
// where they went instead.
TEST_F(StationExportTest, ReportAndSnapshotNeverReplaceAFileOfTheLastImport) {
  // A fake window that records where the picture went and writes it with WriteFileSafely; an empty
  // reason means success.
  struct Window : exports::SnapshotWindow {
    void SetSnapshotControlsVisible(bool) override {}
    bool WriteClientAreaPng(const std::string& png, std::string& reason) override {
      path = png;
      reason = exports::WriteFileSafely(png, "picture");
      return reason.empty();
    }
    std::string path;
  } window;
  // Collects every message shown; the snapshot below should show none.
  struct Box : presentation::MessageBox {
    void Show(std::string_view, std::string_view text) override { shown.emplace_back(text); }
    std::vector<std::string> shown;
  } box;
  // The same KISS capture under two names, so both import as frames.
  const std::string capture = KissFrameOf(BeaconOctets(1));
  WriteFile(folder / "pass.png", capture);
  WriteFile(folder / "pass.tlm", capture);
  // The image folder is the import folder, so the snapshot's usual name would be the imported
  // pass.png.
  station.SetImagePath(folder / "");
  station.ImportKissFiles({folder / "pass.png", folder / "pass.tlm"});
  // The current input is the last file of the import.
  ASSERT_EQ(station.current_input_path(), folder / "pass.tlm");

  station.WriteTlmFile();
  // Because pass.tlm was imported, the report takes a "_report" suffix and the status names the
  // file it avoided.
  EXPECT_EQ(view.status, folder / "pass_report.tlm" + " has been written, not over the imported " +
                             folder / "pass.tlm");
  EXPECT_EQ(ReadFile(folder / "pass_report.tlm"), TextReport(station.cell_texts()));

  station.TakeSnapshot(window, box);
  EXPECT_EQ(window.path, folder / "pass_snapshot.png");
  EXPECT_EQ(view.status, folder / "pass_snapshot.png" +
                             " converted and saved, not over the imported " + folder / "pass.png");
  EXPECT_TRUE(box.shown.empty());

  // pass.csv was not imported, so the CSV keeps its usual name; both imported files still hold the
  // capture.
  station.WriteCsvFile();
  EXPECT_EQ(view.status, folder / "pass.csv" + " has been written");
  EXPECT_EQ(ReadFile(folder / "pass.png"), capture);
  EXPECT_EQ(ReadFile(folder / "pass.tlm"), capture);

  // Another import frees the names: the files it did not read are written as usual.
  WriteFile(folder / "other.kss", capture);
  // A new import replaces the set of imported files, so pass.tlm may be written again.
  station.ImportKissFiles({folder / "other.kss"});
  SetCurrentInputPath(station, folder / "pass.kss");
  station.WriteTlmFile();
  EXPECT_EQ(view.status, folder / "pass.tlm" + " has been written");
}

}  // namespace
}  // namespace orvante::station
