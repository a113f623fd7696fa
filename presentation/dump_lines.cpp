#include "presentation/dump_lines.h"

namespace orvante::presentation {

void DumpLines::Append(std::string_view text) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end < text.size() ? end + 1 : end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (pending_.size() == max_lines_) {
      pending_.pop_front();
      ++dropped_;
    }
    pending_.emplace_back(line);
  }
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
  if (total > max_lines_) {
    update.drop = total - max_lines_;  // never more than shown_: pending_ is bounded
    shown_ -= update.drop;
    dropped_ += update.drop;
  }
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
