#include "presentation/dump_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace orvante::presentation {
namespace {

using Origin = DumpLines::Origin;

// What a box shows after applying updates: note and lines, one string per line.
struct FakeBox {
  void Apply(const DumpLines::Update& u) {
    if (u.clear) lines.clear();
    if (!u.note.empty()) {
      if (u.replace_note) {
        lines.front() = u.note;
      } else {
        lines.insert(lines.begin(), u.note);
      }
    }
    std::size_t start = 0;
    for (std::size_t k = 0; k < u.append_lines; ++k) {
      const std::size_t end = u.append.find('\n', start);
      lines.push_back(u.append.substr(start, end - start));
      start = end + 1;
    }
    const auto first = lines.begin() + (u.note_first ? 1 : 0);
    lines.erase(first, first + static_cast<std::ptrdiff_t>(u.drop));
  }
  std::vector<std::string> lines;
};

std::string Lines(int from, int to) {
  std::string text;
  for (int n = from; n <= to; ++n)
    text += "line " + std::to_string(n) + "\r\n";
  return text;
}

TEST(DumpLines, UnderTheBoundEveryLineIsShownWithoutANote) {
  DumpLines dump(5);
  FakeBox box;
  dump.Append("a\r\n\r\nb\r\n");
  box.Apply(dump.Take());
  EXPECT_EQ(box.lines, (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(dump.Take().empty());
  EXPECT_EQ(dump.dropped(), 0u);
}

TEST(DumpLines, OldestLinesGoAndTheNoteCountsThem) {
  const struct {
    std::vector<std::pair<int, int>> batches;  // lines appended before each Take()
    std::vector<std::string> shown;
  } cases[] = {
      // One line over the bound, as a live frame brings it.
      {{{1, 3}, {4, 4}},
       {"1 earlier line is not shown; every frame is in the capture file", "line 2", "line 3",
        "line 4"}},
      // The note is rewritten, not repeated.
      {{{1, 3}, {4, 4}, {5, 6}},
       {"3 earlier lines are not shown; every frame is in the capture file", "line 4", "line 5",
        "line 6"}},
      // A batch larger than the bound, as an import brings it.
      {{{1, 2}, {3, 10}},
       {"7 earlier lines are not shown; every frame is in the capture file", "line 8", "line 9",
        "line 10"}},
      // A batch that replaces every shown line.
      {{{1, 3}, {4, 6}},
       {"3 earlier lines are not shown; every frame is in the capture file", "line 4", "line 5",
        "line 6"}},
  };
  // The same lines as text or handed over one by one (as lines made ahead are).
  for (const bool as_lines : {false, true}) {
    for (const auto& c : cases) {
      DumpLines dump(3);
      FakeBox box;
      for (const auto& [from, to] : c.batches) {
        if (as_lines) {
          std::vector<std::string> lines;
          for (int n = from; n <= to; ++n)
            lines.push_back("line " + std::to_string(n));
          dump.AppendLines(std::move(lines));
        } else {
          dump.Append(Lines(from, to));
        }
        box.Apply(dump.Take());
      }
      EXPECT_EQ(box.lines, c.shown) << (as_lines ? "lines" : "text");
      EXPECT_EQ(dump.shown(), 3u);
    }
  }
}

TEST(DumpLines, ClearEmptiesTheBoxAndNamesTheInputFileForImports) {
  DumpLines dump(2);
  FakeBox box;
  dump.Append(Lines(1, 5));
  box.Apply(dump.Take());
  dump.Clear(Origin::InputFile);
  dump.Append(Lines(6, 6));
  box.Apply(dump.Take());
  EXPECT_EQ(box.lines, (std::vector<std::string>{"line 6"}));
  dump.Append(Lines(7, 8));
  box.Apply(dump.Take());
  EXPECT_EQ(box.lines, (std::vector<std::string>{
                           "1 earlier line is not shown; every frame is in the input file",
                           "line 7", "line 8"}));
}

TEST(DumpLines, AThousandBatchesKeepTheBoxAtTheBound) {
  DumpLines dump(100);
  FakeBox box;
  for (int n = 1; n <= 1000; ++n) {
    dump.Append(Lines(n, n));
    if (n % 7 == 0) box.Apply(dump.Take());
  }
  box.Apply(dump.Take());
  ASSERT_EQ(box.lines.size(), 101u);
  EXPECT_EQ(box.lines[0], "900 earlier lines are not shown; every frame is in the capture file");
  EXPECT_EQ(box.lines[1], "line 901");
  EXPECT_EQ(box.lines[100], "line 1000");
}

}  // namespace
}  // namespace orvante::presentation
