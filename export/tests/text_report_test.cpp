/*
 * Checks the report for an empty grid: 140 CR LF lines, the title and rule, then field lines whose
 * empty cell leaves ": " followed by a blank before the unit.
 */
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "export/text_report.h"
#include "tests/support/text_lines.h"

namespace orvante::exports {
namespace {

using test_support::CrLfLines;

TEST(TextReportTest, EmptyGridGivesTwoBlanksBeforeTheUnit) {
  const std::vector<std::string> lines = CrLfLines(TextReport(presentation::CellTexts{}));
  ASSERT_EQ(lines.size(), 140u);
  EXPECT_EQ(lines[0], "Orvante-1 Telemetry Decoder   by the ORVANTE-1 ground station team");
  EXPECT_EQ(lines[1], std::string(58, '='));
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "Seconds:  s");
  EXPECT_EQ(lines[4], "Subsecond:  ");
  // Field 44 has an empty caption, so its line starts with ": ".
  EXPECT_EQ(lines[3 + 44], ":  C");
  EXPECT_EQ(lines[3 + 82], "pad1:  ");
}

}  // namespace
}  // namespace orvante::exports
