#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "export/csv_export.h"
#include "presentation/app_state.h"

namespace {

using namespace orvante;

class StatusOnlyView : public presentation::View {
 public:
  void SetFieldLabels(decoding::FieldIndex, std::string_view, std::string_view) override {}
  void SetCellText(decoding::FieldIndex, const std::string&) override {}
  void SetCellBackground(decoding::FieldIndex, presentation::Rgb) override {}
  void SetOptionSelected(decoding::FieldIndex, bool) override {}
  void SetTimestampLines(const std::string&, const std::string&) override {}
  void SetCounter(const std::string&) override {}
  void SetBrowserRange(int, int) override {}
  void SetChartTitle(const std::string&) override {}
  void ShowChart(const presentation::ChartModel&) override {}
  void SetStatus(const std::string& text) override { status = text; }
  void SetAddressLine(const std::string&) override {}
  void AppendDump(std::string_view) override {}
  void ClearDump() override {}
  void SetConnectionState(const std::string&, presentation::Rgb) override {}
  void SetBusy(bool) override {}
  std::string status;
};

class NoKeys : public presentation::KeyState {
 public:
  bool GroupChartRequested() override { return false; }
};

// A full history of random frames: most fields then carry long fractions, the worst case
// for the number texts.
void FillHistory(presentation::AppState& app) {
  std::mt19937 random(7);
  while (!app.history.Full()) {
    for (int p = 1; p <= 272; ++p)
      app.frame_buffer.Store(p, static_cast<std::uint8_t>(random()));
    app.CurrentRxTimestamp = "2022-02-17 21:56:40.123";
    app.DecodeCurrentFrame();
  }
}

// "Write CSV File" with 1000 records: text building, the file write and the rename.
void BM_WriteCsvFile(benchmark::State& state) {
  StatusOnlyView view;
  NoKeys keys;
  presentation::AppState app(view, keys);
  FillHistory(app);
  std::string folder = "/tmp/orvante_export_bench_XXXXXX";
  mkdtemp(folder.data());
  app.CurrentInputPath = folder + "/capture.kss";
  for (auto _ : state)
    exports::WriteCsvFile(app);
  if (!view.status.ends_with("has been written")) state.SkipWithError(view.status.c_str());
  unlink((folder + "/capture.csv").c_str());
  rmdir(folder.c_str());
}
BENCHMARK(BM_WriteCsvFile)->Unit(benchmark::kMillisecond);

// The text alone, without the file.
void BM_CsvContent(benchmark::State& state) {
  StatusOnlyView view;
  NoKeys keys;
  presentation::AppState app(view, keys);
  FillHistory(app);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string content = exports::CsvContent(app.history);
    bytes = content.size();
    benchmark::DoNotOptimize(content.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CsvContent)->Unit(benchmark::kMillisecond);

}  // namespace
