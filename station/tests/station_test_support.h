#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "intake/kiss.h"
#include "presentation/tests/recording_view.h"
#include "presentation/view.h"
#include "tests/support/beacons.h"

namespace orvante::station {

// A recording view that also counts how often the dump grows, and how often by lines made
// ahead.
class CountingView : public presentation::RecordingView {
 public:
  void AppendDump(std::string_view text) override {
    ++dump_appends;
    RecordingView::AppendDump(text);
  }
  void AppendDumpLines(std::vector<std::string> lines) override {
    ++dump_line_batches;
    RecordingView::AppendDumpLines(std::move(lines));
  }
  int dump_appends = 0;
  int dump_line_batches = 0;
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

using intake::KissFrameOf;
using test_support::BeaconOctets;
using test_support::Hex;

}  // namespace orvante::station
