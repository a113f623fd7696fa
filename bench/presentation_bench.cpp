#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "decoding/beacon_decoder.h"
#include "presentation/quiet_view.h"
#include "station/station.h"
#include "station/tests/station_test_access.h"

namespace {

using namespace orvante;

// A view that takes everything and draws nothing: the cost measured is the model's own.
class NullView : public presentation::QuietView {
 public:
  void SetCellText(decoding::FieldIndex, const std::string& text) override {
    benchmark::DoNotOptimize(text.data());
  }
  void ShowChart(presentation::ChartModel chart) override {
    benchmark::DoNotOptimize(chart.series.data());
  }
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
  presentation::NoTurns pump;
  intake::FakeClock clock;
  station::Station app(view, keys, pump, clock);
  std::mt19937 random(3);
  for (int i = 0; i < decoding::FrameHistory::HistoryCapacity; ++i) {
    for (int p = 1; p <= decoding::BeaconLength; ++p) {
      station::Buffer(app).Store(p, static_cast<std::uint8_t>(random()));
    }
    station::SetCurrentRxTimestamp(app, "2022-02-17 21:56:40.123");
    app.DecodeCurrentFrame();
  }
  for (auto _ : state)
    app.SelectField(41);
}
BENCHMARK(BM_SelectField)->Arg(0)->Arg(1)->ArgName("group")->Unit(benchmark::kMillisecond);

}  // namespace
