/*
 * Tests the limits file. ParseLimitsFile reads INI-like sections, each named by a field's caption
 * or index, into one FieldLimits per catalogue field. It collects each bad line as a problem with
 * its number and still uses the rest. DefaultLimitsFileText gives a template that is all comments.
 * WithFieldLimits rewrites one field's keys within a text and turns every line end into CRLF.
 * ReadLimitsFile reads from disk and reports whether the file was found and why it could not be
 * read.
 */
#include "settings/limits_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "decoding/field_catalogue.h"

namespace orvante::settings {
namespace {

using presentation::FieldLimits;
using testing::ElementsAre;
using testing::HasSubstr;

// Catalogue indices. The test further down that writes into "[40]" shows that index 40 is the
// field captioned "CIP temp 1".
constexpr decoding::FieldIndex kCipTemp1 = 40;
constexpr decoding::FieldIndex kSp0Voltage = 111;
constexpr decoding::FieldIndex kSystemMode = 136;

std::vector<std::string> ProblemTexts(const LimitsFileContent& content) {
  std::vector<std::string> texts;
  for (const LimitsProblem& problem : content.problems)
    texts.push_back(LimitsProblemText("limits.ini", problem));
  return texts;
}

// Persistence counts as set when it is not 1, the value the default text writes.
bool NoLimitsAnywhere(const LimitsFileContent& content) {
  for (const FieldLimits& limits : content.limits) {
    if (limits.HasLimits() || limits.persistence != 1) return false;
  }
  return true;
}

// The text opens with the UTF-8 byte order mark and mixes CRLF and LF. It uses lower-case keys,
// blanks around "=", comments after a blank with ";" or "#", and an indented comment. The section
// name "[ curr system MODE ]" matches regardless of case and outer blanks.
TEST(LimitsFile, ReadsSectionsByCaptionOrIndexWithCommentsAndEitherLineEnd) {
  const LimitsFileContent content = ParseLimitsFile(
      "\xEF\xBB\xBF; limits of the pass\r\n"
      "[CIP temp 1]\r\n"
      "RED_LOW=-20\r\n"
      "yellow_low = -10   ; a comment after a blank\r\n"
      "YELLOW_HIGH=40\n"
      "RED_HIGH=+5e1\n"
      "PERSISTENCE=2\n"
      "\n"
      "  # an indented comment\n"
      "[ curr system MODE ]  # the system mode\n"
      "YELLOW_TEXTS=save | scic|\n"
      "RED_TEXTS=PHOENIX\n"
      "[111]\n"
      "RED_LOW=\n"
      "YELLOW_LOW=6.5");
  EXPECT_THAT(content.problems, ElementsAre());
  FieldLimits cip;
  cip.red_low = -20;
  cip.yellow_low = -10;
  cip.yellow_high = 40;
  // "+5e1" reads as the number 50.
  cip.red_high = 50;
  cip.persistence = 2;
  EXPECT_EQ(content.limits[kCipTemp1], cip);
  // Text items are trimmed and upper-cased, and the empty item after the trailing "|" is dropped.
  EXPECT_THAT(content.limits[kSystemMode].yellow_texts, ElementsAre("SAVE", "SCIC"));
  EXPECT_THAT(content.limits[kSystemMode].red_texts, ElementsAre("PHOENIX"));
  // An empty value leaves the limit unset, and no problem is reported.
  EXPECT_EQ(content.limits[kSp0Voltage].red_low, std::nullopt);
  EXPECT_EQ(content.limits[kSp0Voltage].yellow_low, 6.5);
  // The neighbouring field, index 41, stays untouched.
  EXPECT_FALSE(content.limits[kCipTemp1 + 1].HasLimits());
}

TEST(LimitsFile, ABadLineIsNamedWithItsNumberAndReasonAndTheRestIsUsed) {
  const LimitsFileContent content = ParseLimitsFile(
      "RED_LOW=1\n"           // 1
      "[CIP tmp 1]\n"         // 2
      "RED_LOW=1\n"           // 3: belongs to the unknown section, not named again
      "[CIP temp 1]\n"        // 4
      "RED_HIGH=50\n"         // 5
      "YELLOW_HIGH=55\n"      // 6: above the red high of line 5
      "YELLOW_LOW=ten\n"      // 7
      "PERSISTENCE=0\n"       // 8
      "RED_TEXTS=HOT\n"       // 9: a number field
      "LOW=3\n"               // 10
      "just words\n"          // 11
      "[CIP temp 2\n"         // 12
      "[pad1]\n"              // 13
      "[137]\n"               // 14
      "[curr System Mode]\n"  // 15
      "YELLOW_TEXTS=SAVE\n"   // 16
      "RED_LOW=2\n"           // 17
      "YELLOW_LOW=1\n"        // 18: below the red low of line 17
      "[CIP temp 1]\n"        // 19: the field again, its keys joining the first section's
      "RED_LOW=-20\n");       // 20
  EXPECT_THAT(ProblemTexts(content),
              ElementsAre("limits.ini line 1: RED_LOW comes before any section",
                          "limits.ini line 2: no field has the caption or index \"CIP tmp 1\"",
                          "limits.ini line 6: YELLOW_HIGH 55 is not below RED_HIGH 50",
                          "limits.ini line 7: YELLOW_LOW needs a number, not \"ten\"",
                          "limits.ini line 8: PERSISTENCE needs a whole number of 1 or more, "
                          "not \"0\"",
                          "limits.ini line 9: RED_TEXTS is for fields shown as text; \"CIP temp "
                          "1\" shows a number",
                          "limits.ini line 10: unknown key \"LOW\"",
                          "limits.ini line 11: not a section, a KEY=value line or a comment",
                          "limits.ini line 12: a section name ends with \"]\"",
                          "limits.ini line 13: field 82 is a placeholder that is never decoded",
                          "limits.ini line 14: no field has the caption or index \"137\"",
                          "limits.ini line 18: YELLOW_LOW 1 is not above RED_LOW 2"));
  FieldLimits cip;
  cip.red_low = -20;
  cip.red_high = 50;
  EXPECT_EQ(content.limits[kCipTemp1], cip);
  EXPECT_EQ(content.limits[kSystemMode].red_low, 2);
  EXPECT_EQ(content.limits[kSystemMode].yellow_low, std::nullopt);
  EXPECT_THAT(content.limits[kSystemMode].yellow_texts, ElementsAre("SAVE"));
  EXPECT_FALSE(content.limits[kCipTemp1 + 1].HasLimits());
}

TEST(LimitsFile, LimitsMustRiseStrictlyAndTheEarlierLineWins) {
  const struct {
    const char* keys;
    const char* problem;  // empty: none
  } cases[] = {
      {"RED_LOW=-20\nYELLOW_LOW=-20\n", "line 3: YELLOW_LOW -20 is not above RED_LOW -20"},
      {"YELLOW_HIGH=40\nYELLOW_LOW=40\n", "line 3: YELLOW_LOW 40 is not below YELLOW_HIGH 40"},
      {"RED_HIGH=10\nRED_LOW=20\n", "line 3: RED_LOW 20 is not below RED_HIGH 10"},
      {"RED_LOW=-1\nRED_HIGH=1\n", ""},
      // The last value of a key wins, on its own line.
      {"YELLOW_LOW=5\nYELLOW_LOW=50\nRED_HIGH=40\n",
       "line 4: RED_HIGH 40 is not above YELLOW_LOW 50"},
  };
  for (const auto& c : cases) {
    const LimitsFileContent content = ParseLimitsFile(std::string("[CIP temp 1]\n") + c.keys);
    const std::vector<std::string> problems = ProblemTexts(content);
    if (*c.problem == '\0') {
      EXPECT_THAT(problems, ElementsAre()) << c.keys;
    } else {
      EXPECT_THAT(problems, ElementsAre(HasSubstr(c.problem))) << c.keys;
    }
  }
  // YELLOW_LOW=50 replaced 5, and then RED_HIGH 40 failed against 50 and was dropped.
  const LimitsFileContent replaced =
      ParseLimitsFile("[CIP temp 1]\nYELLOW_LOW=5\nYELLOW_LOW=50\nRED_HIGH=40\n");
  EXPECT_EQ(replaced.limits[kCipTemp1].yellow_low, 50);
  EXPECT_EQ(replaced.limits[kCipTemp1].red_high, std::nullopt);
}

// Every listed field gets a commented section: ";[caption]", a ";;" hint line with the unit or the
// allowed texts, and its empty keys. Placeholder fields such as pad1 are left out.
TEST(LimitsFile, TheDefaultTextListsEveryShownFieldAndSetsNothing) {
  const std::string text = DefaultLimitsFileText();
  const LimitsFileContent content = ParseLimitsFile(text);
  EXPECT_THAT(content.problems, ElementsAre());
  EXPECT_TRUE(NoLimitsAnywhere(content));
  EXPECT_THAT(text, HasSubstr("\r\n;[CIP temp 1]\r\n;; unit: C\r\n;RED_LOW=\r\n;YELLOW_LOW=\r\n"
                              ";YELLOW_HIGH=\r\n;RED_HIGH=\r\n;PERSISTENCE=1\r\n"));
  EXPECT_THAT(text, HasSubstr("\r\n;[curr System Mode]\r\n;; texts: PHOENIX|SAVE|SCID|SCIC\r\n"
                              ";YELLOW_TEXTS=\r\n;RED_TEXTS=\r\n;PERSISTENCE=1\r\n"));
  EXPECT_THAT(text, HasSubstr("\r\n;[Cmd succs opcode]\r\n;; texts: command opcode names\r\n"));
  EXPECT_THAT(text, testing::Not(HasSubstr("[pad1]")));
  int sections = 0;
  // Each section header follows a line end, so counting "\r\n;[" counts the sections.
  for (std::size_t at = text.find("\r\n;["); at != std::string::npos;
       at = text.find("\r\n;[", at + 1)) {
    ++sections;
  }
  // Four catalogue fields are not listed.
  EXPECT_EQ(sections, decoding::FieldCount - 4);
  EXPECT_TRUE(text.ends_with("\r\n"));
  // The first LF directly follows the first CR, so the text uses CRLF.
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);

  // With the semicolons of a field's lines removed, and nothing else written, still nothing
  // is set.
  std::string uncommented = text;
  // Strips one leading ";" from each line of the CIP temp 1 block and stops at the first line that
  // does not start with one. The ";;" hint lines stay comments, the keys stay empty, and
  // PERSISTENCE=1 is the default.
  const std::size_t at = uncommented.find(";[CIP temp 1]");
  for (std::size_t line = at; uncommented[line] == ';'; line = uncommented.find('\n', line) + 1)
    uncommented.erase(line, 1);
  const LimitsFileContent bare = ParseLimitsFile(uncommented);
  EXPECT_THAT(bare.problems, ElementsAre());
  EXPECT_TRUE(NoLimitsAnywhere(bare));
}

TEST(LimitsFile, WritingAFieldBackKeepsTheRestAndReadsBack) {
  FieldLimits cip;
  cip.red_low = -20.5;
  cip.yellow_high = 40;
  cip.persistence = 3;

  // Into the default text: before the field's commented-out section.
  const std::string from_default = WithFieldLimits(DefaultLimitsFileText(), kCipTemp1, cip);
  // The new section goes just before the commented one, followed by a blank line. Only the set
  // keys are written, in the order RED_LOW, YELLOW_HIGH, PERSISTENCE, and -20.5 is kept as given.
  EXPECT_THAT(from_default, HasSubstr("\r\n\r\n[CIP temp 1]\r\nRED_LOW=-20.5\r\nYELLOW_HIGH=40\r\n"
                                      "PERSISTENCE=3\r\n\r\n;[CIP temp 1]\r\n"));
  LimitsFileContent content = ParseLimitsFile(from_default);
  EXPECT_THAT(content.problems, ElementsAre());
  EXPECT_EQ(content.limits[kCipTemp1], cip);

  // Into a section of its own, by index and with other keys, comments and an LF end; the
  // field's keys of a second section go too.
  const std::string text =
      "# mine\n"
      "[40] ; by index\n"
      "; keep me\n"
      "red_high = 60\n"
      "YELLOW_LOW=-5\n"
      "[curr System Mode]\n"
      "RED_TEXTS=PHOENIX\n"
      "[cip temp 1]\n"
      "PERSISTENCE=9";
  // The "[40]" header and its comment stay, and the new keys come right after it. The old red_high
  // and YELLOW_LOW lines go. "; keep me" is kept. The second "[cip temp 1]" section and its
  // PERSISTENCE line are removed. Every line end becomes CRLF.
  const std::string written = WithFieldLimits(text, kCipTemp1, cip);
  EXPECT_EQ(written,
            "# mine\r\n"
            "[40] ; by index\r\n"
            "RED_LOW=-20.5\r\n"
            "YELLOW_HIGH=40\r\n"
            "PERSISTENCE=3\r\n"
            "; keep me\r\n"
            "[curr System Mode]\r\n"
            "RED_TEXTS=PHOENIX\r\n");
  content = ParseLimitsFile(written);
  EXPECT_EQ(content.limits[kCipTemp1], cip);
  EXPECT_THAT(content.limits[kSystemMode].red_texts, ElementsAre("PHOENIX"));

  // Cleared: the keys go, and so does the section left empty; a text field's texts.
  EXPECT_EQ(
      WithFieldLimits(written, kCipTemp1, FieldLimits{}),
      "# mine\r\n[40] ; by index\r\n; keep me\r\n[curr System Mode]\r\nRED_TEXTS=PHOENIX\r\n");
  FieldLimits mode;
  mode.yellow_texts = {"SAVE", "SCIC"};
  // A field without a section gets one appended after a blank line, with its texts joined by "|".
  EXPECT_EQ(WithFieldLimits("[CIP temp 1]\r\nRED_LOW=1\r\n", kSystemMode, mode),
            "[CIP temp 1]\r\nRED_LOW=1\r\n\r\n[curr System Mode]\r\nYELLOW_TEXTS=SAVE|SCIC\r\n");
  // Clearing removes the only section for the field, header and key, but the blank line and the
  // next section stay.
  EXPECT_EQ(WithFieldLimits("[curr System Mode]\r\nYELLOW_TEXTS=SAVE\r\n\r\n[CIP temp 1]\r\n",
                            kSystemMode, FieldLimits{}),
            "\r\n[CIP temp 1]\r\n");
  // Into an empty text, the section is written with no blank line before it.
  EXPECT_EQ(WithFieldLimits("", kSystemMode, mode),
            "[curr System Mode]\r\nYELLOW_TEXTS=SAVE|SCIC\r\n");
}

}  // namespace
}  // namespace orvante::settings

namespace orvante::settings {
namespace {

TEST(LimitsFile, AnAbsentFileSetsNoLimitsAndAnUnreadableOneSaysWhy) {
  // mkdtemp replaces the X characters in the array itself and returns it, so the array must be
  // writable.
  char pattern[] = "/tmp/orvante_limits_XXXXXX";
  const std::filesystem::path folder = mkdtemp(pattern);
  const std::string path = (folder / "limits.ini").string();
  // A missing file is not an error: found is false and error stays empty.
  LimitsFileRead read = ReadLimitsFile(path);
  EXPECT_FALSE(read.found);
  EXPECT_EQ(read.error, "");

  std::ofstream(path, std::ios::binary) << "[CIP temp 1]\r\nRED_HIGH=50\r\nRED_LOW=x\r\n";
  read = ReadLimitsFile(path);
  EXPECT_TRUE(read.found);
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.content.limits[kCipTemp1].red_high, 50);
  ASSERT_EQ(read.content.problems.size(), 1u);
  EXPECT_EQ(read.content.problems[0].line, 3);

  // Extending the file past kLimitsFileMaxBytes makes the whole file unused, even the valid
  // section at its start.
  std::filesystem::resize_file(path, kLimitsFileMaxBytes + 1);
  read = ReadLimitsFile(path);
  EXPECT_TRUE(read.found);
  EXPECT_THAT(read.error, HasSubstr("larger than"));
  EXPECT_FALSE(read.content.limits[kCipTemp1].HasLimits());

  const std::string fifo = (folder / "fifo.ini").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO is refused as "not a regular file". A directory gives strerror(EISDIR).
  EXPECT_EQ(ReadLimitsFile(fifo).error, "not a regular file");
  EXPECT_EQ(ReadLimitsFile(folder.string()).error, std::strerror(EISDIR));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace orvante::settings
