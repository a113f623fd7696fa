#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "export/text_report.h"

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

TEST(TextReportTest, EmptyGridGivesTwoBlanksBeforeTheUnit) {
  const std::vector<std::string> lines = Lines(TextReport(presentation::CellTexts{}));
  ASSERT_EQ(lines.size(), 140u);
  EXPECT_EQ(lines[0], "Orvante-1 Telemetry Decoder   by the ORVANTE-1 ground station team");
  EXPECT_EQ(lines[1], std::string(58, '='));
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "Seconds:  s");
  EXPECT_EQ(lines[4], "Subsecond:  ");
  EXPECT_EQ(lines[3 + 44], ":  C");
  EXPECT_EQ(lines[3 + 82], "pad1:  ");
}

}  // namespace
}  // namespace orvante::exports
