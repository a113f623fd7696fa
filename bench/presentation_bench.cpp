#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "decoding/beacon_decoder.h"
#include "presentation/app_state.h"

namespace {

using namespace orvante;

// A view that takes everything and draws nothing: the cost measured is the model's own.
class NullView : public presentation::View {
 public:
  void SetFieldLabels(decoding::FieldIndex, std::string_view, std::string_view) override {}
  void SetCellText(decoding::FieldIndex, const std::string& text) override {
    benchmark::DoNotOptimize(text.data());
  }
  void SetCellBackground(decoding::FieldIndex, presentation::Rgb) override {}
  void SetOptionSelected(decoding::FieldIndex, bool) override {}
  void SetTimestampLines(const std::string&, const std::string&) override {}
  void SetCounter(const std::string&) override {}
  void SetBrowserRange(int, int) override {}
  void SetChartTitle(const std::string&) override {}
  void ShowChart(const presentation::ChartModel& chart) override {
    benchmark::DoNotOptimize(chart.series.data());
  }
  void SetStatus(const std::string&) override {}
  void SetAddressLine(const std::string&) override {}
  void AppendDump(std::string_view) override {}
  void ClearDump() override {}
  void SetConnectionState(const std::string&, presentation::Rgb) override {}
  void SetBusy(bool) override {}
};

class Keys : public presentation::KeyState {
 public:
  explicit Keys(bool held) : held_(held) {}
  bool GroupChartRequested() override { return held_; }

 private:
  bool held_;
};

// SelectField with a full history: chart model of 1000 rows and the 137 cell texts
// (twice: the browser's record and record 1 after the chart).
void BM_SelectField(benchmark::State& state) {
  NullView view;
  Keys keys(state.range(0) == 1);
  presentation::AppState app(view, keys);
  std::mt19937 random(3);
  for (int i = 0; i < decoding::FrameHistory::HistoryCapacity; ++i) {
    for (int p = 1; p <= decoding::BeaconLength; ++p) {
      app.frame_buffer.Store(p, static_cast<std::uint8_t>(random()));
    }
    app.CurrentRxTimestamp = "2022-02-17 21:56:40.123";
    app.DecodeCurrentFrame();
  }
  for (auto _ : state)
    app.SelectField(41);
}
BENCHMARK(BM_SelectField)->Arg(0)->Arg(1)->ArgName("group")->Unit(benchmark::kMillisecond);

}  // namespace
