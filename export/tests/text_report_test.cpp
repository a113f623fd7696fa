#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "export/tests/temp_folder.h"
#include "export/text_report.h"
#include "presentation/tests/recording_view.h"

namespace orvante::exports {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (auto end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  EXPECT_EQ(start, text.size()) << "text after the last CR LF";
  return lines;
}

class TextReportTest : public testing::Test {
 protected:
  presentation::RecordingView view;
  presentation::FakeKeyState keys;
  presentation::AppState state{view, keys};
  TempFolder folder;
};

TEST_F(TextReportTest, EmptyGridGivesTwoBlanksBeforeTheUnit) {
  const std::vector<std::string> lines = Lines(TextReport(state.cell_texts()));
  ASSERT_EQ(lines.size(), 140u);
  EXPECT_EQ(lines[0], "Orvante-1 Telemetry Decoder   by the ORVANTE-1 ground station team");
  EXPECT_EQ(lines[1], std::string(58, '='));
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "Seconds:  s");
  EXPECT_EQ(lines[4], "Subsecond:  ");
  EXPECT_EQ(lines[3 + 44], ":  C");
  EXPECT_EQ(lines[3 + 82], "pad1:  ");
}

TEST_F(TextReportTest, CopiesTheGridAsItStands) {
  decoding::TelemetryRecord* record = state.history.AppendRecord();
  record->Values[0] = 1234;
  record->Values[10] = 1;
  record->Values[40] = 23.4375;
  state.ShowRecord(1);
  const std::vector<std::string> lines = Lines(TextReport(state.cell_texts()));
  ASSERT_EQ(lines.size(), 140u);
  EXPECT_EQ(lines[3], "Seconds: 1234 s");
  EXPECT_EQ(lines[3 + 10], "SD Card1 Pwr State: ON ");
  EXPECT_EQ(lines[3 + 40], "CIP temp 1: 23.44 C");
  EXPECT_EQ(lines[3 + 136], "curr System Mode: PHOENIX ");
}

TEST_F(TextReportTest, WithoutInputFileWritesOrvanteTlmAndKeepsThatPath) {
  const auto old_folder = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  WriteTlmFile(state);
  const std::string full_path = (std::filesystem::current_path() / "orvante.tlm").string();
  std::filesystem::current_path(old_folder);
  EXPECT_EQ(state.CurrentInputPath, "orvante.tlm");
  // The status line names the full path.
  EXPECT_EQ(view.status, full_path + " has been written");
  EXPECT_EQ(ReadFile(folder / "orvante.tlm"), TextReport(state.cell_texts()));
}

TEST_F(TextReportTest, ReportGoesBesideTheInputFile) {
  state.CurrentInputPath = folder / "x.y.kss";
  WriteTlmFile(state);
  EXPECT_EQ(view.status, folder / "x.y.tlm" + " has been written");
  EXPECT_EQ(Lines(ReadFile(folder / "x.y.tlm")).size(), 140u);
}

TEST_F(TextReportTest, FailedWriteNamesPathAndReason) {
  state.CurrentInputPath = folder / "missing/x.kss";
  WriteTlmFile(state);
  EXPECT_EQ(view.status,
            folder / "missing/x.tlm" + " could not be written: No such file or directory");
}

}  // namespace
}  // namespace orvante::exports
