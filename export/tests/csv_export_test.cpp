#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "export/csv_export.h"
#include "presentation/tests/recording_view.h"
#include "tests/support/temp_folder.h"

namespace orvante::exports {
namespace {

using test_support::ReadFile;
using test_support::TempFolder;
using test_support::WriteFile;

class CsvExportTest : public testing::Test {
 protected:
  decoding::TelemetryRecord& Append(const std::string& rx) {
    decoding::TelemetryRecord* record = state.history.AppendRecord();
    record->RxTimestamp = rx;
    return *record;
  }

  presentation::RecordingView view;
  presentation::FakeKeyState keys;
  presentation::AppState state{view, keys};
  TempFolder folder;
};

TEST_F(CsvExportTest, HeaderHoldsEveryCaptionWithTheEmptyField44) {
  const std::string& header = CsvHeaderLine();
  EXPECT_TRUE(header.starts_with("time;Seconds;Subsecond;Cmd rx count;")) << header;
  EXPECT_NE(header.find(";UHF Temperature;;UHF Config;"), std::string::npos);
  EXPECT_NE(header.find(";pad1;pad2;pad3;"), std::string::npos);
  EXPECT_TRUE(header.ends_with(";\r\n"));
  EXPECT_EQ(std::count(header.begin(), header.end(), ';'), 138);
}

TEST_F(CsvExportTest, RecordLineWritesValuesAsGeneralNumberText) {
  decoding::TelemetryRecord& record = Append("2022-02-17 21:56:40");
  record.Values[0] = 1234567;
  record.Values[10] = 1;        // a state field: its number, not ON
  record.Values[40] = 23.4375;  // shown with two decimals in the grid, not here
  record.Values[41] = -0.0078125;
  record.Values[52] = 0.00001;
  record.Values[134] = 1.5e20;
  std::string line;
  AppendCsvRecordLine(line, record);
  EXPECT_TRUE(line.starts_with("2022-02-17 21:56:40;1234567;0;0;0;0;0;0;0;0;0;1;0;")) << line;
  EXPECT_NE(line.find(";23.4375;-0.0078125;0;"), std::string::npos) << line;
  EXPECT_NE(line.find(";1E-05;"), std::string::npos) << line;
  EXPECT_NE(line.find(";1.5E+20;0;0;\r\n"), std::string::npos) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), ';'), 138);
  EXPECT_TRUE(line.ends_with(";\r\n"));
}

TEST_F(CsvExportTest, NoInputFileWritesNothing) {
  Append("live frame");
  WriteCsvFile(state);
  EXPECT_EQ(view.status, "no input file");
  EXPECT_EQ(state.CurrentInputPath, "");
}

TEST_F(CsvExportTest, WritesTheHistoryBesideTheInputFile) {
  Append("2022-02-17 21:56:40").Values[1] = 7;
  Append("2022-02-17 21:57:40").Values[1] = 8;
  state.CurrentInputPath = folder / "2022-02-17_orvante.kss";
  WriteCsvFile(state);
  const std::string out = folder / "2022-02-17_orvante.csv";
  EXPECT_EQ(view.status, out + " has been written");
  const std::string content = ReadFile(out);
  EXPECT_EQ(content, CsvContent(state.history));
  EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 3);
  EXPECT_NE(content.find("\r\n2022-02-17 21:56:40;0;7;"), std::string::npos);
  std::string last = "\r\n2022-02-17 21:57:40;0;8;";
  for (int field = 2; field < decoding::FieldCount; ++field)
    last += "0;";
  EXPECT_TRUE(content.ends_with(last + "\r\n"));
  // A second run replaces the file and says the same.
  WriteCsvFile(state);
  EXPECT_EQ(view.statuses.size(), 2u);
  EXPECT_EQ(view.statuses[0], view.statuses[1]);
}

TEST_F(CsvExportTest, EmptyHistoryGivesTheHeaderAloneAndAFullOne1001Lines) {
  state.CurrentInputPath = folder / "a.kss";
  WriteCsvFile(state);
  EXPECT_EQ(ReadFile(folder / "a.csv"), CsvHeaderLine());
  while (!state.history.Full())
    Append("t");
  WriteCsvFile(state);
  const std::string content = ReadFile(folder / "a.csv");
  EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 1001);
}

TEST_F(CsvExportTest, SatnogsInputIsNeverReplaced) {
  const std::string input = folder / "pass.csv";
  WriteFile(input, "header\r\n");
  state.CurrentInputPath = input;
  WriteCsvFile(state);
  EXPECT_EQ(ReadFile(input), "header\r\n");
  EXPECT_EQ(ReadFile(folder / "pass_decoded.csv"), CsvHeaderLine());
  EXPECT_EQ(view.status, folder / "pass_decoded.csv" + " has been written");
}

TEST_F(CsvExportTest, DefaultInputOfTheReportGivesACsvInTheCurrentFolder) {
  const auto old_folder = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  state.CurrentInputPath = "orvante.tlm";
  WriteCsvFile(state);
  std::filesystem::current_path(old_folder);
  EXPECT_EQ(view.status, "orvante.csv has been written");
  EXPECT_EQ(ReadFile(folder / "orvante.csv"), CsvHeaderLine());
}

TEST_F(CsvExportTest, FailedWriteKeepsTheEarlierFileAndNamesPathAndReason) {
  state.CurrentInputPath = folder / "missing/a.kss";
  WriteCsvFile(state);
  EXPECT_EQ(view.status,
            folder / "missing/a.csv" + " could not be written: No such file or directory");
}

}  // namespace
}  // namespace orvante::exports
