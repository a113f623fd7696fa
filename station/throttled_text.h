#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>

namespace orvante::station {

// A text of the window that a long import changes for every frame (the address line,
// "history full"): passed on at most ten times a second, the one held back last passed on
// by Settle(), so that the text ends as if every change had been shown.
template <typename Show>
class ThrottledText {
 public:
  explicit ThrottledText(Show show) : show_(std::move(show)) {}

  void Set(std::string_view text) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= next_) {
      show_(text);
      held_ = false;
      next_ = now + std::chrono::milliseconds(100);
    } else {
      text_.assign(text);
      held_ = true;
    }
  }
  void Settle() {
    if (held_) show_(text_);
    held_ = false;
  }

 private:
  Show show_;
  std::string text_;
  bool held_ = false;
  std::chrono::steady_clock::time_point next_{};
};

}  // namespace orvante::station
