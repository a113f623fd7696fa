#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "intake/kiss.h"
#include "presentation/tests/recording_view.h"
#include "presentation/view.h"

namespace orvante::shell {

// A recording view that also counts how often the dump grows.
class CountingView : public presentation::RecordingView {
 public:
  void AppendDump(std::string_view text) override {
    ++dump_appends;
    RecordingView::AppendDump(text);
  }
  int dump_appends = 0;
};

// An event loop whose turns a test can watch and use to deliver live bytes.
class FakePump : public presentation::EventPump {
 public:
  explicit FakePump(presentation::RecordingView& view) : view_(view) {}
  void Turn() override {
    dumps_at_turns.push_back(view_.dump);
    if (on_turn) on_turn();
  }
  int turns() const { return static_cast<int>(dumps_at_turns.size()); }

  std::function<void()> on_turn;
  std::vector<std::string> dumps_at_turns;

 private:
  presentation::RecordingView& view_;
};

// 272 octets of a beacon, with octets that need KISS escapes (0xC0, 0xDB) among them.
inline std::string BeaconOctets(int seed) {
  std::string octets(272, '\0');
  for (std::size_t i = 0; i < octets.size(); ++i) {
    octets[i] = static_cast<char>((i * 37 + static_cast<std::size_t>(seed) * 11) & 0xFF);
  }
  return octets;
}

using intake::KissFrameOf;

inline std::string Hex(std::string_view octets) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char c : octets) {
    hex.push_back(kDigits[static_cast<unsigned char>(c) >> 4]);
    hex.push_back(kDigits[static_cast<unsigned char>(c) & 0x0F]);
  }
  return hex;
}

}  // namespace orvante::shell
