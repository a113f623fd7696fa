/*
 * Tests how start-up settles the limits in force. The LIMITS_FILE key of conf.ini is read,
 * LimitsPath resolves it against the configuration folder, and LoadStartupLimits reads that file.
 * The default file is written only when no file was named. LimitsProblemsStatus turns the problems
 * into a suffix for the status line.
 */
#include "settings/startup_limits.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "settings/configuration.h"
#include "settings/limits_file.h"
#include "tests/support/temp_folder.h"

namespace orvante::settings {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The field of the "CIP temp 1" section.
constexpr decoding::FieldIndex kLimitedField = 40;

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(StartupLimits, LimitsFileKeyKeepsItsCaseAndAnEmptyOneMeansTheDefault) {
  // The key matches in any case, but its value keeps its case.
  EXPECT_EQ(ParseConfiguration("limits_file=Shared/Limits.ini\r\n", "/p").limits_file,
            "Shared/Limits.ini");
  // A later empty LIMITS_FILE replaces the earlier value and leaves the setting unset.
  EXPECT_FALSE(ParseConfiguration("LIMITS_FILE=x.ini\nLIMITS_FILE=\n", "/p").limits_file);
  EXPECT_THAT(ParseConfiguration("LIMITS_FILE=x.ini\n", "/p").problems, IsEmpty());

  // Unset means limits.ini in the configuration folder. A relative name joins that folder, and an
  // absolute one stays as it is.
  EXPECT_EQ(LimitsPath(std::nullopt, "/conf"), "/conf/limits.ini");
  EXPECT_EQ(LimitsPath(std::string("team/l.ini"), "/conf"), "/conf/team/l.ini");
  EXPECT_EQ(LimitsPath(std::string("/etc/l.ini"), "/conf"), "/etc/l.ini");
}

TEST(StartupLimits, FirstStartWritesTheDefaultFileWhichSetsNothing) {
  const test_support::TempFolder folder;
  // Nothing is named, so the default file is written and then read, which gives no problems.
  const LimitsInForce first = LoadStartupLimits(std::nullopt, folder.path().string());
  EXPECT_EQ(first.path, folder / "limits.ini");
  EXPECT_THAT(first.problems, IsEmpty());
  EXPECT_EQ(ReadText(first.path), DefaultLimitsFileText());

  // The next start reads what the operator made of it.
  folder.Write("limits.ini", "[CIP temp 1]\r\nRED_HIGH=50\r\n[CIP tmp 9]\r\nRED_HIGH=1\r\n");
  const LimitsInForce second = LoadStartupLimits(std::nullopt, folder.path().string());
  EXPECT_EQ(second.table[kLimitedField].red_high, 50);
  // Problems are full texts that already start with the file name and line.
  EXPECT_THAT(second.problems,
              ElementsAre("limits.ini line 3: no field has the caption or index \"CIP tmp 9\""));
  // The "; " prefix lets the result be appended directly to the settings status.
  EXPECT_EQ(LimitsProblemsStatus(second.problems),
            "; limits.ini line 3: no field has the caption or index \"CIP tmp 9\"");
}

TEST(StartupLimits, ANamedFileIsNeverWrittenAndItsAbsenceIsNamed) {
  const test_support::TempFolder folder;
  // A named file is never created, neither under its own name nor as limits.ini. Its absence is
  // one problem with the full path, and no limits apply.
  const LimitsInForce limits = LoadStartupLimits(std::string("team.ini"), folder.path().string());
  EXPECT_FALSE(std::filesystem::exists(folder / "team.ini"));
  EXPECT_FALSE(std::filesystem::exists(folder / "limits.ini"));
  EXPECT_THAT(limits.problems,
              ElementsAre("no limits file " + (folder / "team.ini") + "; no limits"));
  EXPECT_FALSE(limits.table[kLimitedField].HasLimits());

  // A folder where the file should be: named, no limits, nothing written over it.
  std::filesystem::create_directory(folder / "limits.ini");
  // A directory at the default path is reported as unreadable, and no default file is written over
  // it.
  const LimitsInForce blocked = LoadStartupLimits(std::nullopt, folder.path().string());
  ASSERT_EQ(blocked.problems.size(), 1u);
  EXPECT_THAT(blocked.problems[0],
              testing::StartsWith(folder / "limits.ini" + " could not be read: "));
}

TEST(StartupLimits, TheStatusNamesTheFirstThreeProblemsAndCountsTheRest) {
  // No problems give an empty suffix. Five give three names and "2 more".
  EXPECT_EQ(LimitsProblemsStatus({}), "");
  EXPECT_EQ(LimitsProblemsStatus({"a", "b", "c", "d", "e"}),
            "; a; b; c; 2 more in the station window");
}

}  // namespace
}  // namespace orvante::settings
