#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "decoding/beacon_decoder.h"
#include "presentation/limits.h"
#include "presentation/number_text.h"
#include "presentation/value_texts.h"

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

// DecodeValues alone: the 137 values of a frame, what the limits of a frame are checked on.
void BM_DecodeValues(benchmark::State& state) {
  const decoding::FrameBuffer frame = RandomFrame(1);
  decoding::TelemetryRecord record;
  for (auto _ : state) {
    decoding::DecodeValues(frame, record);
    benchmark::DoNotOptimize(record);
  }
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeValues);

constexpr std::uint32_t kLimitFrames = 64;

std::vector<decoding::TelemetryRecord> DecodedRecords() {
  std::vector<decoding::TelemetryRecord> records(kLimitFrames);
  for (std::uint32_t seed = 0; seed < kLimitFrames; ++seed)
    decoding::DecodeValues(RandomFrame(seed), records[seed]);
  return records;
}

// The fields of a typical limits file: temperatures, bus voltages and the system mode.
constexpr decoding::FieldIndex kTypicalFields[] = {40, 41,  42,  43,  55, 56,  57,  68,
                                                   90, 125, 126, 129, 99, 103, 118, 136};

// Limits on the given fields (all the grid shows when empty): for numbers the 5th, 20th,
// 80th and 95th percentile of the decoded values, for texts one red and one yellow text,
// so that random frames pass through every range.
presentation::Limits LimitsOn(const std::vector<decoding::TelemetryRecord>& records,
                              std::span<const decoding::FieldIndex> fields) {
  presentation::LimitsTable table{};
  for (decoding::FieldIndex field = 0; field < decoding::FieldCount; ++field) {
    if (field == 44 || (field >= 82 && field <= 84)) continue;
    if (!fields.empty() && std::find(fields.begin(), fields.end(), field) == fields.end()) continue;
    const auto i = static_cast<std::size_t>(field);
    presentation::FieldLimits& limits = table[i];
    if (presentation::ShowsText(field)) {
      const std::vector<std::string_view> texts = presentation::StateTexts(field);
      limits.red_texts = {texts.empty() ? "CMD_OPCODE_NOOP" : std::string(texts.front())};
      if (texts.size() > 1) limits.yellow_texts = {std::string(texts[1])};
      continue;
    }
    std::vector<double> values;
    for (const decoding::TelemetryRecord& record : records)
      values.push_back(record.Values[i]);
    std::sort(values.begin(), values.end());
    const auto at = [&values](std::size_t percent) {
      return values[values.size() * percent / 100];
    };
    double bounds[4] = {at(5), at(20), at(80), at(95)};
    if (!(bounds[0] < bounds[1] && bounds[1] < bounds[2] && bounds[2] < bounds[3])) {
      const double middle = at(50);
      bounds[0] = middle - 2, bounds[1] = middle - 1, bounds[2] = middle + 1,
      bounds[3] = middle + 2;
    }
    limits.red_low = bounds[0];
    limits.yellow_low = bounds[1];
    limits.yellow_high = bounds[2];
    limits.red_high = bounds[3];
  }
  return presentation::Limits(table);
}

// LimitsMonitor::Check of a live record. First argument 0: one frame over and over,
// states settled (the usual case); 1: a different random frame each time, dozens of state
// changes a frame (the worst case). Second argument: 16, the fields of a typical file;
// 133, every field the grid shows.
void BM_CheckLimits(benchmark::State& state) {
  const std::vector<decoding::TelemetryRecord> records = DecodedRecords();
  presentation::LimitsMonitor monitor(
      LimitsOn(records, state.range(1) == 16 ? std::span<const decoding::FieldIndex>(kTypicalFields)
                                             : std::span<const decoding::FieldIndex>()));
  std::vector<presentation::LimitEvent> events;
  const std::size_t step = state.range(0) == 0 ? 0 : 1;
  std::size_t i = 0;
  std::int64_t changes = 0;
  for (auto _ : state) {
    events.clear();
    monitor.Check(records[i], "2022-02-17 21:56:40.123", events);
    changes += static_cast<std::int64_t>(events.size());
    i += step;
    if (i == records.size()) i = 0;
  }
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["changes/frame"] =
      static_cast<double>(changes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CheckLimits)->ArgsProduct({{0, 1}, {16, 133}});

// Limits::RangesOf: colouring a record of an import or of the archive.
void BM_RangesOfRecord(benchmark::State& state) {
  const std::vector<decoding::TelemetryRecord> records = DecodedRecords();
  const presentation::Limits limits = LimitsOn(records, {});
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(limits.RangesOf(records[i]));
    if (++i == records.size()) i = 0;
  }
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RangesOfRecord);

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
