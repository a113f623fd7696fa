/*
 * Checks that SatnogsFile, which reads a file from disk in blocks, reports exactly what
 * SatnogsReader reports for the same text held in memory. Both report the last line number, the
 * line count after repeats are removed, every progress callback, and each frame's line number,
 * timestamp and octets. Random texts built from a few pieces produce repeated and empty lines, CR
 * LF pairs and stray CRs. Each text is read with block sizes from 1 up to kBlockSize, so lines and
 * CR LF pairs are cut at every kind of block edge. Further tests count the idle callbacks during a
 * long run of repeated lines, and check that Open fails with a message.
 */
#include "intake/satnogs_file.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace orvante::intake {
namespace {

using test_support::TempFolder;

// What an import sees of a file: the counts, the progress and every frame handed out.
struct Seen {
  // Holds LastLineNumber(). FromMemory takes it before removing repeats and FromFile after, so the
  // comparison requires both orders to give the same number.
  int k = 0;
  // Holds the count returned by the reader's RemoveRepeatedLines, or the file's KeptLines() after
  // its own RemoveRepeatedLines, so both ways of getting the count must agree.
  int a = 0;
  // Each line number passed to the progress callback, in the order of the calls.
  std::vector<int> progress;
  std::vector<int> numbers;
  std::vector<std::string> stamps;
  std::vector<std::vector<std::uint8_t>> octets;

  // The defaulted comparison checks every field in order, so one EXPECT_EQ covers the counts, the
  // progress and all frames.
  bool operator==(const Seen&) const = default;
};

// A template so that it takes the frames of both the reader and the file, needing only
// line_number, rx_timestamp and octets.
template <typename Frame>
void Add(Seen& seen, const Frame& frame) {
  seen.numbers.push_back(frame.line_number);
  seen.stamps.emplace_back(frame.rx_timestamp);
  // The octets are copied into a vector of bytes, so frames are compared by value whatever
  // container they arrive in.
  seen.octets.emplace_back(frame.octets.begin(), frame.octets.end());
}

// Gives the expected result: the whole text is read at once from memory.
Seen FromMemory(const std::string& bytes) {
  SatnogsReader reader(bytes);
  Seen seen;
  seen.k = reader.LastLineNumber();
  seen.a = reader.RemoveRepeatedLines([&](int line) { seen.progress.push_back(line); });
  while (const auto frame = reader.Next())
    Add(seen, *frame);
  return seen;
}

// block_size sets how many bytes the file reads at a time, so the same text can be tried with
// lines split at different places.
Seen FromFile(const std::string& path, std::size_t block_size) {
  SatnogsFile file(block_size);
  std::string error;
  EXPECT_TRUE(file.Open(path, error)) << error;
  Seen seen;
  // For a file, RemoveRepeatedLines reports success as a bool; the count comes afterwards from
  // KeptLines().
  EXPECT_TRUE(file.RemoveRepeatedLines([&](int line) { seen.progress.push_back(line); }));
  seen.k = file.LastLineNumber();
  seen.a = file.KeptLines();
  while (const auto frame = file.Next())
    Add(seen, *frame);
  // After Next has yielded its last frame, this checks that reading stopped without recording an
  // error.
  EXPECT_EQ(file.error(), "");
  return seen;
}

// Lines made of few characters, so that repeats, empty lines, CR LF pairs, stray CRs and
// lines cut across blocks all come up.
std::string RandomText(std::mt19937& random) {
  // The empty piece adds nothing, a lone "\r" makes stray CRs, and "\r" followed by "\n" from the
  // next piece makes CR LF pairs across pieces.
  static const std::vector<std::string> pieces = {
      "\r\n", "\n", "\r", "a5", "2022-02-17 21:56:01,", "", "ff00ff", "x"};
  std::string text;
  // Between 0 and 39 pieces per text.
  const int count = static_cast<int>(random() % 40);
  for (int i = 0; i < count; ++i) {
    // A piece repeated makes equal lines next to each other.
    const std::string& piece = pieces[random() % pieces.size()];
    text += piece;
    // One time in three the piece appears three times in a row, which gives adjacent equal lines.
    if (random() % 3 == 0) text += piece + piece;
  }
  return text;
}

TEST(SatnogsFile, GivesWhatTheReaderOfTheWholeTextGivesForAnyBlockSize) {
  TempFolder dir;
  std::vector<std::string> texts = {
      "",
      "header",
      "h\r\n",
      "h\n\n\n\n",
      "h\r\n\r\n\r\n",
      "h\r\nA,0102\r\nA,0102\r\nB,03\r\nA,0102",
      "h\nA\nA\nB\nA\n",
      "h\r\n\r\r\n\r\n",
      // One CR LF keeps the LFs inside lines.
      "h\nA\nB\r\nC\n",
      std::string(300, '\n'),
      "h\r\n" + std::string(5000, 'a') + "\r\n" + std::string(5000, 'a') + "\r\nshort",
  };
  // A fixed seed gives the same 300 texts on every run, so a failure can be found again by its
  // text index.
  std::mt19937 random(15);
  for (int i = 0; i < 300; ++i)
    texts.push_back(RandomText(random));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string path = dir.Write("export_" + std::to_string(i) + ".csv", texts[i]);
    const Seen want = FromMemory(texts[i]);
    // A block of 1 splits every CR LF pair. Blocks of 2, 3, 7 and 64 cut lines at scattered
    // places, and kBlockSize is the size used by default.
    for (const std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                                    std::size_t{64}, SatnogsFile::kBlockSize}) {
      EXPECT_EQ(FromFile(path, block), want) << "text " << i << ", block " << block;
    }
  }
}

TEST(SatnogsFile, ARunOfRepeatedLinesLetsTheCallerInAfterEveryBlock) {
  TempFolder dir;
  // 100000 line feeds and no CR LF, so each LF ends a line. That makes line number 100000, and
  // every line after the first is a repeat, which leaves 1 kept line.
  const std::string path = dir.Write("feeds.csv", std::string(100000, '\n'));
  SatnogsFile file(4096);
  int idle = 0;
  file.SetIdle([&] { ++idle; });
  std::string error;
  ASSERT_TRUE(file.Open(path, error));
  ASSERT_TRUE(file.RemoveRepeatedLines());
  EXPECT_EQ(file.LastLineNumber(), 100000);
  EXPECT_EQ(file.KeptLines(), 1);
  // Blocks read looking for CR LF and counting the lines.
  const int blocks = (100000 + 4095) / 4096;
  // One idle call per block on each of the two passes: 2 × 25 = 50.
  EXPECT_EQ(idle, 2 * blocks);
  EXPECT_FALSE(file.Next());
  // Next reads the blocks again, so by now at least 74 idle calls (3 × 25 − 1) must have been
  // made.
  EXPECT_GE(idle, 3 * blocks - 1);
}

// Open must return false and fill in the error both for a missing file and for a path naming a
// folder.
TEST(SatnogsFile, NamesWhyAFileCannotBeRead) {
  TempFolder dir;
  SatnogsFile file;
  std::string error;
  EXPECT_FALSE(file.Open(dir / "missing.csv", error));
  EXPECT_NE(error, "");
  SatnogsFile folder;
  error.clear();
  EXPECT_FALSE(folder.Open(dir.path().string(), error));
  EXPECT_NE(error, "");
}

}  // namespace
}  // namespace orvante::intake
