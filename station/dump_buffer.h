#pragma once

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

#include "presentation/view.h"

namespace orvante::station {

// Collects dump lines and hands them to the view in batches: the window's text box is slow
// when it is given one line at a time. Flush before every turn of the event loop, so that
// lines written by a live frame in that turn come after the ones before it.
class DumpBuffer {
 public:
  static constexpr int kBatchLines = 1000;

  explicit DumpBuffer(presentation::View& view) : view_(view) {}
  ~DumpBuffer() { Flush(); }
  DumpBuffer(const DumpBuffer&) = delete;
  DumpBuffer& operator=(const DumpBuffer&) = delete;

  DumpBuffer& Append(std::string_view text) {
    text_.append(text);
    return *this;
  }
  template <typename Integer>
  DumpBuffer& AppendNumber(Integer value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text_.append(digits, end);
    return *this;
  }
  // Ends the line with CR LF; every kBatchLines lines go to the view.
  void EndLine() {
    text_.append("\r\n");
    if (++lines_ >= kBatchLines) Flush();
  }
  void Flush() {
    if (!text_.empty()) view_.AppendDump(text_);
    text_.clear();
    lines_ = 0;
  }
  // Forgets the lines not yet handed over; for a dump that is being cleared.
  void Discard() {
    text_.clear();
    lines_ = 0;
  }

 private:
  presentation::View& view_;
  std::string text_;
  int lines_ = 0;
};

}  // namespace orvante::station
