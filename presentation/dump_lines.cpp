/*
 * Formats frames as hex dump lines and keeps the dump tab's lines within a bound. Append and
 * AppendLines both go through Push, which drops the oldest pending line once the bound is reached.
 * Take merges the shown count, the pending lines and the dropped count into one Update, which the
 * box applies in a fixed order. Clear resets every count and makes the next Take tell the box to
 * empty itself. A note text appears only when the dropped count has changed since the last note.
 */
#include "presentation/dump_lines.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace orvante::presentation {
namespace {

// The two hex digits of every octet, side by side: a line is written two characters at a
// time.
constexpr std::array<char, 512> kHexPairs = [] {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::array<char, 512> pairs{};
  for (std::size_t octet = 0; octet < 256; ++octet) {
    pairs[2 * octet] = kDigits[octet >> 4];
    pairs[2 * octet + 1] = kDigits[octet & 0x0F];
  }
  return pairs;
}();

}  // namespace

void WriteFrameLine(std::string& line, std::string_view stamp,
                    std::span<const std::uint8_t> octets) {
  static constexpr std::string_view kBar = " | ";
  // The line is sized exactly once and then filled through its buffer, with no line ending. A
  // 19-character stamp and 272 octets give 19 + 3 + 544 = 566 characters.
  line.resize(stamp.size() + kBar.size() + 2 * octets.size());
  char* out = std::copy(stamp.begin(), stamp.end(), line.data());
  out = std::copy(kBar.begin(), kBar.end(), out);
  for (const std::uint8_t octet : octets) {
    std::memcpy(out, &kHexPairs[2 * std::size_t{octet}], 2);
    out += 2;
  }
}

template <typename Line>
void DumpLines::Push(Line&& line) {
  // A push at the bound discards the oldest pending line and counts it as dropped, before any Take
  // has shown it.
  if (pending_.size() == max_lines_) {
    pending_.pop_front();
    ++dropped_;
  }
  pending_.emplace_back(std::forward<Line>(line));
}

void DumpLines::Append(std::string_view text) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(0, end);
    // The LF is skipped only when one was found. A final piece without LF is still pushed as a
    // line, and text ending in LF yields no empty last line.
    text.remove_prefix(end < text.size() ? end + 1 : end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    Push(line);
  }
}

void DumpLines::AppendLines(std::vector<std::string> lines) {
  for (std::string& line : lines)
    Push(std::move(line));
}

void DumpLines::Clear(Origin origin) {
  origin_ = origin;
  clear_ = true;
  shown_ = 0;
  pending_.clear();
  dropped_ = 0;
  note_shown_ = false;
  note_count_ = 0;
}

DumpLines::Update DumpLines::Take() {
  Update update;
  update.clear = clear_;
  clear_ = false;

  const std::size_t total = shown_ + pending_.size();
  // Shown plus pending lines over the bound drop the oldest shown lines. With a bound of 100, 90
  // shown and 30 pending, 20 are dropped, leaving 70, then 100 after the append.
  if (total > max_lines_) {
    update.drop = total - max_lines_;  // never more than shown_: pending_ is bounded
    shown_ -= update.drop;
    dropped_ += update.drop;
  }
  // replace_note tells the box whether its first line is already a note to overwrite rather than a
  // new line to insert.
  if (dropped_ != note_count_) {
    update.note = NoteText(dropped_, origin_);
    update.replace_note = note_shown_;
    note_shown_ = true;
    note_count_ = dropped_;
  }
  std::size_t bytes = 0;
  for (const std::string& line : pending_)
    bytes += line.size() + 1;
  update.append.reserve(bytes);
  bool first = true;
  for (const std::string& line : pending_) {
    if (!first) update.append.push_back('\n');
    first = false;
    update.append.append(line);
  }
  update.append_lines = pending_.size();
  shown_ += pending_.size();
  pending_.clear();
  update.note_first = note_shown_;
  return update;
}

std::string DumpLines::NoteText(std::uint64_t dropped, Origin origin) {
  return std::to_string(dropped) + (dropped == 1 ? " earlier line is" : " earlier lines are") +
         " not shown; every frame is in the " +
         (origin == Origin::CaptureFile ? "capture file" : "input file");
}

}  // namespace orvante::presentation
