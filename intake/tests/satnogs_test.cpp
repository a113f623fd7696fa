/*
 * Tests SatnogsReader over in-memory text, and the hex helpers it uses. Import makes the same
 * calls in the same order that a caller does: LastLineNumber, then RemoveRepeatedLines with a
 * progress callback, then Next until it yields nothing. Along the way it records each frame's line
 * number, timestamp and octet count. Line builds a record from a timestamp, a comma and a chosen
 * number of "a5" hex pairs. The cases cover files with and without a final line end, a lone
 * header, empty text, LF-only text, adjacent and separated repeats, short or odd lines, and
 * control characters in a timestamp.
 */
#include "intake/satnogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvante::intake {
namespace {

// k holds LastLineNumber() and a holds the return value of RemoveRepeatedLines.
struct Imported {
  int k = 0;
  int a = 0;
  std::vector<int> numbers;
  std::vector<std::string> stamps;
  std::vector<std::size_t> octet_counts;
  std::vector<int> progress;
};

// The text is moved into the reader, which keeps it while frames are read.
Imported Import(std::string bytes) {
  SatnogsReader reader(std::move(bytes));
  Imported got;
  got.k = reader.LastLineNumber();
  got.a = reader.RemoveRepeatedLines([&](int line) { got.progress.push_back(line); });
  while (const auto frame = reader.Next()) {
    got.numbers.push_back(frame->line_number);
    got.stamps.emplace_back(frame->rx_timestamp);
    got.octet_counts.push_back(frame->octets.size());
  }
  return got;
}

// Line(1) gives "2022-02-17 21:56:01," followed by 272 "a5" pairs, that is 544 hex digits. The
// second is padded to two digits.
std::string Line(int second, std::size_t octets = 272) {
  std::string line =
      "2022-02-17 21:56:" + std::string(second < 10 ? "0" : "") + std::to_string(second) + ",";
  for (std::size_t i = 0; i < octets; ++i)
    line += "a5";
  return line;
}

// Digits are read until a non-hex character: "1G" gives 1 because G ends the number, "G1" gives 0,
// and prefixes such as "0x" or "&H" give 0. A single digit such as "F" gives 15.
TEST(HexPairToByte, TakesLeadingHexDigits) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"C0", 192}, {"c0", 192}, {"1G", 1}, {"G1", 0}, {"0x", 0},   {"0X", 0},
      {"&H", 0},   {"&h", 0},   {"F", 15}, {"", 0},   {"ff", 255}, {"9a", 154}};
  for (const auto& [text, value] : cases)
    EXPECT_EQ(HexPairToByte(text), value) << text;

  std::vector<std::uint8_t> octets;
  // The text is taken in pairs: "C0", "c0", "1G", "G1", then the lone "f" at the end still makes a
  // byte, giving five bytes.
  HexTextToOctets("C0c01GG1f", octets);
  EXPECT_EQ(octets, (std::vector<std::uint8_t>{192, 192, 1, 0, 15}));
}

TEST(SatnogsReader, CountLinesAndImportOrderForTheFourFileShapes) {
  const std::string header = "timestamp,frame";
  // Ending with CR LF: every record imported, the last line of the file first.
  Imported got = Import(header + "\r\n" + Line(1) + "\r\n" + Line(2) + "\r\n" + Line(3) + "\r\n");
  EXPECT_EQ(got.k, 4);
  EXPECT_EQ(got.a, 4);
  EXPECT_EQ(got.numbers, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(got.stamps[0], "2022-02-17 21:56:03");
  // The callback reports each line from 2 up to the last line number.
  EXPECT_EQ(got.progress, (std::vector<int>{2, 3, 4}));

  // Without the last line end the counts are 3 and 3, and the last record is imported too.
  got = Import(header + "\r\n" + Line(1) + "\r\n" + Line(2) + "\r\n" + Line(3));
  EXPECT_EQ(got.k, 3);
  EXPECT_EQ(got.a, 3);
  EXPECT_EQ(got.numbers, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(got.stamps[0], "2022-02-17 21:56:03");

  // No line end at all: one line, the header.
  got = Import(header);
  // A lone header, with no line end, gives 0 for both counts and no frames.
  EXPECT_EQ(got.k, 0);
  EXPECT_EQ(got.a, 0);
  EXPECT_TRUE(got.numbers.empty());

  got = Import("");
  // Empty text gives −1 for both counts.
  EXPECT_EQ(got.k, -1);
  EXPECT_EQ(got.a, -1);
  EXPECT_TRUE(got.numbers.empty());
}

TEST(SatnogsReader, LineEndsAreNormalisedInMemoryOnlyWithoutAnyCrLf) {
  Imported got = Import("h\n" + Line(1) + "\n" + Line(2) + "\n");
  EXPECT_EQ(got.k, 3);
  EXPECT_EQ(got.numbers, (std::vector<int>{2, 1}));
  EXPECT_EQ(got.octet_counts, (std::vector<std::size_t>{272, 272}));

  // One CR LF pair: the LF-separated lines stay inside one line.
  got = Import("h\r\n" + Line(1) + "\n" + Line(2) + "\n");
  EXPECT_EQ(got.k, 1);
  ASSERT_EQ(got.numbers, (std::vector<int>{1}));
  EXPECT_NE(got.octet_counts[0], 272u);
}

TEST(SatnogsReader, RemovesOnlyAdjacentRepeatedLines) {
  Imported got = Import("h\r\n" + Line(1) + "\r\n" + Line(1) + "\r\n");
  EXPECT_EQ(got.k, 3);
  EXPECT_EQ(got.a, 2);
  EXPECT_EQ(got.numbers, (std::vector<int>{1}));

  // Equal lines with a different line between them both stay, so a stays at 4.
  got = Import("h\r\n" + Line(1) + "\r\n" + Line(2) + "\r\n" + Line(1) + "\r\n");
  EXPECT_EQ(got.a, 4);
  EXPECT_EQ(got.numbers, (std::vector<int>{3, 2, 1}));

  // The header takes no part.
  got = Import(Line(1) + "\r\n" + Line(1) + "\r\n");
  EXPECT_EQ(got.a, 2);
  EXPECT_EQ(got.numbers, (std::vector<int>{1}));
}

TEST(SatnogsReader, OctetsAndTimestampsOfShortAndOddLines) {
  Imported got = Import("h\r\n" + Line(1, 272) + "\r\n" + Line(2, 271) + "\r\n" + "short" + "\r\n" +
                        Line(3, 271) + "b" + "\r\n");
  EXPECT_EQ(got.octet_counts, (std::vector<std::size_t>{272, 0, 271, 272}));
  // A line without a comma keeps its whole text as the timestamp.
  EXPECT_EQ(got.stamps[1], "short");
  EXPECT_EQ(got.stamps[3], "2022-02-17 21:56:01");
}

TEST(SatnogsReader, ControlCharactersAndSemicolonsOfATimestampBecomeQuestionMarks) {
  std::string line = Line(1, 272);
  // The explicit length of 19 keeps the NUL byte inside the string.
  line.replace(0, 19, std::string("2022;02\r17\t21:00:\x00\x1b", 19));
  const Imported got = Import("h\r\n" + line + "\r\n");
  ASSERT_EQ(got.stamps.size(), 1u);
  // ';', CR, TAB, NUL and ESC each become '?', while digits and ':' stay, and the hex after the
  // comma still gives 272 octets.
  EXPECT_EQ(got.stamps[0], "2022?02?17?21:00:??");
  EXPECT_EQ(got.octet_counts[0], 272u);
}

}  // namespace
}  // namespace orvante::intake
