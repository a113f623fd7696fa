#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "decoding/beacon_decoder.h"
#include "export/csv_export.h"
#include "export/output_names.h"
#include "export/safe_file.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace orvante;

// A full history of random frames: most fields then carry long fractions, the worst case
// for the number texts.
void FillHistory(decoding::FrameHistory& history) {
  std::mt19937 random(7);
  decoding::FrameBuffer frame_buffer;
  while (!history.Full()) {
    for (int p = 1; p <= 272; ++p)
      frame_buffer.Store(p, static_cast<std::uint8_t>(random()));
    decoding::DecodeBeacon(frame_buffer, "2022-02-17 21:56:40.123", history);
  }
}

// "Write CSV File" with 1000 records: text building, the file write and the rename.
void BM_WriteCsvFile(benchmark::State& state) {
  decoding::FrameHistory history;
  FillHistory(history);
  const test_support::TempFolder folder;
  const std::string name = exports::CsvOutputName(folder / "capture.kss");
  std::string error;
  for (auto _ : state)
    error = exports::WriteFileSafely(name, exports::CsvContent(history));
  if (!error.empty()) state.SkipWithError(error.c_str());
}
BENCHMARK(BM_WriteCsvFile)->Unit(benchmark::kMillisecond);

// The text alone, without the file.
void BM_CsvContent(benchmark::State& state) {
  decoding::FrameHistory history;
  FillHistory(history);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string content = exports::CsvContent(history);
    bytes = content.size();
    benchmark::DoNotOptimize(content.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CsvContent)->Unit(benchmark::kMillisecond);

}  // namespace
