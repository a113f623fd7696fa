#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvante::presentation {

// The dump line of a frame, without its ending: the stamp, " | " and the octets in hex
// (two upper-case digits each), written over `line`.
void WriteFrameLine(std::string& line, std::string_view stamp,
                    std::span<const std::uint8_t> octets);

// The lines of the dump tab, at most a bound of them: the oldest go first, and a note in
// place of the first line says how many are no longer shown and where every frame still
// is. The box itself holds the lines shown; this keeps only the count of those and the
// lines not yet handed to it, so that the box can be fed in batches.
class DumpLines {
 public:
  // Where the frames behind the lines are kept, for the note.
  enum class Origin { CaptureFile, InputFile };

  // What the box must do to show the lines now: in this order, empty itself (clear), set
  // the note, append `append`, remove the `drop` lines that follow the note.
  struct Update {
    bool clear = false;
    // The note's new text; empty when it stays as it is (or there is none).
    std::string note;
    // True when the box's first line is already a note to be replaced.
    bool replace_note = false;
    // True when, after this update, the box's first line is the note.
    bool note_first = false;
    std::size_t drop = 0;
    // Whole lines joined by "\n", without a final one; CR LF endings are removed.
    std::string append;
    std::size_t append_lines = 0;

    bool empty() const { return !clear && note.empty() && drop == 0 && append_lines == 0; }
  };

  explicit DumpLines(std::size_t max_lines) : max_lines_(max_lines < 1 ? 1 : max_lines) {}

  // A new bound, for lines appended from now on.
  void SetMaxLines(std::size_t max_lines) { max_lines_ = max_lines < 1 ? 1 : max_lines; }
  // Appends one or more whole lines, each ending in CR LF (or LF).
  void Append(std::string_view text);
  // Appends whole lines, each without its ending, taking them over as they are.
  void AppendLines(std::vector<std::string> lines);
  // Forgets every line and the note; the next update empties the box.
  void Clear(Origin origin);
  // The changes since the last Take(), for the box.
  Update Take();

  std::size_t max_lines() const { return max_lines_; }
  // Lines the box shows after the last Take(), not counting the note.
  std::size_t shown() const { return shown_; }
  std::size_t pending() const { return pending_.size(); }
  // Lines dropped since the last Clear().
  std::uint64_t dropped() const { return dropped_; }
  Origin origin() const { return origin_; }

  // "<n> earlier lines are not shown; every frame is in the capture file" (or input file).
  static std::string NoteText(std::uint64_t dropped, Origin origin);

 private:
  // Appends one line, dropping the oldest pending one beyond the bound.
  template <typename Line>
  void Push(Line&& line);

  std::size_t max_lines_;
  std::size_t shown_ = 0;
  std::deque<std::string> pending_;
  std::uint64_t dropped_ = 0;
  Origin origin_ = Origin::CaptureFile;
  bool clear_ = false;
  bool note_shown_ = false;
  std::uint64_t note_count_ = 0;
};

}  // namespace orvante::presentation
