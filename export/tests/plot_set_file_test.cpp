/*
 * Tests saving, listing and loading plot set files in a temporary folder. SavePlotSet writes a set
 * under a file name made from the set's name, and ListPlotSets finds the sets in a folder with
 * their names and paths. LoadPlotSet gives a set back, or fills in an error that begins with the
 * file's path.
 */
#include "export/plot_set_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_folder.h"

namespace orvante::exports {
namespace {

using presentation::PlotSet;
using presentation::PlotTrace;

TEST(PlotSetFiles, SavedInTheFolderListedByNameAndReopened) {
  test_support::TempFolder folder;
  PlotSet power{"Power",
                {{{{53, PlotTrace::Style::Lines}, {52, PlotTrace::Style::Points}}}},
                presentation::RangePreset::Last6Hours};
  PlotSet thermal{
      "../Thermal", {{{{55, PlotTrace::Style::Lines}}}, {}}, presentation::RangePreset::Everything};
  ASSERT_EQ(SavePlotSet(folder.path().string(), thermal), "");
  ASSERT_EQ(SavePlotSet(folder.path().string(), power), "");
  power.range = presentation::RangePreset::LastWeek;
  // Saving under the same name again must replace the file, so the later load must give the
  // LastWeek range.
  ASSERT_EQ(SavePlotSet(folder.path().string(), power), "") << "replaces the earlier one";
  // Neither notes.txt nor the incomplete broken.plotset may be listed, which leaves two entries.
  folder.Write("notes.txt", "not a set");
  folder.Write("broken.plotset", "ORVANTE plot set 1\r\nname=x\r\n");

  const std::vector<PlotSetEntry> entries = ListPlotSets(folder.path().string());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "../Thermal");
  // The name "../Thermal" is kept inside the file, while its file name stays in this folder as
  // "_._Thermal.plotset".
  EXPECT_EQ(entries[0].path, folder / "_._Thermal.plotset");
  EXPECT_EQ(entries[1].name, "Power");
  std::string error;
  EXPECT_EQ(LoadPlotSet(entries[1].path, error), power) << error;
  EXPECT_EQ(LoadPlotSet(entries[0].path, error), thermal) << error;
  // A missing folder gives an empty list rather than an error.
  EXPECT_TRUE(ListPlotSets(folder / "missing").empty());
}

TEST(PlotSetFiles, BadFilesAreRefusedWithTheirPath) {
  test_support::TempFolder folder;
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {folder / "missing.plotset", folder / "missing.plotset" + ": not a file"},
      {folder.path().string(), folder.path().string() + ": not a file"},
      {folder.Write("big.plotset", std::string(kMaxPlotSetFileBytes + 1, 'x')),
       folder / "big.plotset" + ": too large for a plot set"},
      {folder.Write("short.plotset", "ORVANTE plot set 1\r\nname=x\r\n"),
       folder / "short.plotset" + ": no range line"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(LoadPlotSet(c.path, error).has_value()) << c.path;
    EXPECT_EQ(error, c.error);
  }
  // Saving into a missing folder must give a non-empty error text.
  EXPECT_NE(SavePlotSet(folder / "missing", {"x", {}, presentation::RangePreset::LastDay}), "");
}

}  // namespace
}  // namespace orvante::exports
