#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "decoding/beacon_decoder.h"
#include "presentation/number_text.h"

namespace {

using namespace orvante;

decoding::FrameBuffer RandomFrame(std::uint32_t seed) {
  std::mt19937 random(seed);
  decoding::FrameBuffer frame;
  for (int p = 1; p <= decoding::BeaconLength; ++p) {
    frame.Store(p, static_cast<std::uint8_t>(random()));
  }
  frame.StoreRun(std::vector<std::uint8_t>{0xC2, 0x2B, 0x0A, 0x62}, 165);  // a real on-board time
  return frame;
}

// DecodeBeacon with its append to the history and the on-board time text.
void BM_DecodeBeacon(benchmark::State& state) {
  const decoding::FrameBuffer frame = RandomFrame(1);
  decoding::FrameHistory history;
  for (auto _ : state) {
    if (history.Full()) history.ResetHistory();
    benchmark::DoNotOptimize(decoding::DecodeBeacon(frame, "2022-02-17 21:56:40.123", history));
  }
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeBeacon);

// Values as decoded frames hold them: counters, calibrated readings, temperatures.
std::vector<double> DecodedValues() {
  std::vector<double> values;
  decoding::TelemetryRecord record;
  for (std::uint32_t seed = 0; seed < 64; ++seed) {
    decoding::DecodeValues(RandomFrame(seed), record);
    values.insert(values.end(), record.Values.begin(), record.Values.end());
  }
  return values;
}

template <std::string (*Text)(double)>
void BM_NumberText(benchmark::State& state) {
  const std::vector<double> values = DecodedValues();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Text(values[i]));
    if (++i == values.size()) i = 0;
  }
  state.counters["values/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NumberText<presentation::GeneralNumberText>)->Name("BM_GeneralNumberText");
BENCHMARK(BM_NumberText<presentation::TwoDecimalText>)->Name("BM_TwoDecimalText");

}  // namespace
