// Field selection through the real window with a full history: chart rebuilt and drawn,
// grid written, window repainted. Run with QT_QPA_PLATFORM=offscreen or under xvfb-run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "decoding/beacon_decoder.h"
#include "presentation/qt/chart_view.h"
#include "presentation/tests/recording_view.h"
#include "station/tests/station_test_access.h"
#include "window/main_window.h"

namespace {

using orvante::presentation::FakeKeyState;
using orvante::window::MainWindow;

void FillHistory(orvante::station::Station& station) {
  for (int n = 1; n <= orvante::decoding::FrameHistory::HistoryCapacity; ++n) {
    for (int p = 1; p <= orvante::decoding::BeaconLength; ++p) {
      orvante::station::Buffer(station).Store(p, static_cast<std::uint8_t>((p * 7 + n * 13) % 251));
    }
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "2022-02-14 %02d:%02d:%02d.000", n / 3600, (n / 60) % 60,
                  n % 60);
    orvante::station::SetCurrentRxTimestamp(station, stamp);
    station.DecodeCurrentFrame();
  }
}

struct Window {
  Window() : window(folder.path(), {&keys, nullptr, nullptr, nullptr}) {
    window.show();
    FillHistory(window.station());
    QCoreApplication::processEvents();
  }
  QTemporaryDir folder;
  FakeKeyState keys;
  MainWindow window;
};

void SelectAndRepaint(benchmark::State& run, bool group) {
  Window w;
  w.keys.held = group;
  int k = 0;
  for (auto _ : run) {
    // Alternate between two fields of the same group, so each selection changes the grid.
    w.window.station().SelectField(k++ % 2 == 0 ? 41 : 40);
    QCoreApplication::processEvents();
  }
  run.counters["records"] = w.window.station().history().Count();
}

void BM_BuildWindow(benchmark::State& run) {
  QTemporaryDir folder;
  for (auto _ : run) {
    MainWindow window(folder.path());
    benchmark::DoNotOptimize(&window);
  }
}
BENCHMARK(BM_BuildWindow)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

void BM_SelectField_NoRepaint(benchmark::State& run) {
  Window w;
  int k = 0;
  for (auto _ : run)
    w.window.station().SelectField(k++ % 2 == 0 ? 41 : 40);
}
BENCHMARK(BM_SelectField_NoRepaint)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(60)
    ->ReportAggregatesOnly(true);

void BM_SelectField_Single(benchmark::State& run) {
  SelectAndRepaint(run, false);
}
void BM_SelectField_GroupOfThree(benchmark::State& run) {
  SelectAndRepaint(run, true);
}

BENCHMARK(BM_SelectField_Single)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(60)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SelectField_GroupOfThree)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(60)
    ->ReportAggregatesOnly(true);

// The value chart of a full history drawn into an image, as a paint of the window draws it:
// a thousand bars, narrower than a pixel, rising and falling over the chart's height.
void BM_DrawBarChart(benchmark::State& run) {
  orvante::presentation::ChartModel model;
  model.rows = orvante::decoding::FrameHistory::HistoryCapacity;
  model.columns = 1;
  model.series.emplace_back();
  for (int row = 0; row < model.rows; ++row) {
    model.series[0].push_back((row % 23) * 7.0 + 5.0);
    model.row_labels.push_back("10:" + std::to_string(10 + row / 60) + ":" +
                               std::to_string(10 + row % 50));
    model.row_times.push_back("2022-02-14 " + model.row_labels.back() + ".000");
  }
  model.label_spacing = 20;  // fifty labels, upright, as for a thousand records
  model.legend_texts = {"Seconds"};
  model.colours = {{70, 130, 180}};
  orvante::presentation::ChartView chart;
  chart.resize(705, 305);
  chart.Show(model);
  QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
  chart.render(&image);  // laid out
  for (auto _ : run)
    chart.render(&image);
}
BENCHMARK(BM_DrawBarChart)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(60)
    ->ReportAggregatesOnly(true);

// A paint of the chart alone, the chart unchanged: as when a control over it or beside it
// is repainted.
void BM_RepaintChart(benchmark::State& run) {
  Window w;
  QWidget* chart = w.window.controls().chart;
  for (auto _ : run)
    chart->repaint();
  run.counters["records"] = w.window.station().history().Count();
}
BENCHMARK(BM_RepaintChart)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(60)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
