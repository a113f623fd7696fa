// The plot window over a large archive: reading a range of a few fields and preparing it
// for ~1500 pixel columns (BM_PlotRange/<fields>/<days>), and the redraw of 1,000,000
// samples while panning (BM_PlotRedraw). The archive holds 1,000,000 distinct frames
// received in passes: 27 minutes every 90 minutes, a frame every 0.3 s (86,400 a day,
// 604,800 a week). It is built once and kept at $ORVANTE_PLOT_BENCH_ARCHIVE, or in the
// temporary folder, and used again while it holds the 1,000,000 frames.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/plot_reader.h"
#include "archive/tests/archive_fixture.h"
#include "presentation/plot_envelope.h"
#include "presentation/plot_series.h"

namespace orvante {
namespace {

constexpr int kFrames = 1000000;
constexpr int kFramesPerPass = 5400;
constexpr double kFrameSpacing = 0.3;
constexpr double kPassSpacing = 90 * 60;
constexpr int kColumns = 1500;
constexpr double kDay = 86400;

double FirstTime() {
  return *presentation::StampSeconds("2026-11-01 00:00:00.000");
}

double TimeOf(int n) {
  return FirstTime() + (n / kFramesPerPass) * kPassSpacing + (n % kFramesPerPass) * kFrameSpacing;
}

struct PlotArchive {
  PlotArchive() {
    const char* chosen = std::getenv("ORVANTE_PLOT_BENCH_ARCHIVE");
    path = chosen != nullptr && *chosen != '\0'
               ? std::string(chosen)
               : (std::filesystem::temp_directory_path() / "orvante_plot_bench_1m.sqlite").string();
    bool ready = false;
    if (std::filesystem::exists(path)) {
      archive::Archive archive(path);
      ready = archive.CountDecodable({}) == kFrames;
    }
    if (!ready) {
      std::filesystem::remove(path);
      archive::Archive archive(path);
      archive::ArchiveWriter writer(archive, 10000);
      for (int n = 0; n < kFrames; ++n) {
        writer.Add(archive::Beacon(n), presentation::StampText(TimeOf(n)), archive::Road::Batch,
                   "plot_bench.kss");
      }
      writer.Commit();
    }
    bytes = static_cast<double>(std::filesystem::file_size(path));
    end = TimeOf(kFrames - 1);
  }

  std::string path;
  double bytes = 0;
  double end = 0;  // the last reception: "now" of the ranges
};

PlotArchive& Big() {
  static PlotArchive big;
  return big;
}

const std::vector<decoding::FieldIndex>& FieldsOf(std::int64_t count) {
  // A voltage, a temperature, a counter and a float of the beacon.
  static const std::vector<decoding::FieldIndex> fields{53, 55, 0, 134};
  static const std::vector<decoding::FieldIndex> one{53};
  return count == 1 ? one : fields;
}

// What the window does when a range is chosen: read the samples, find the passes, and
// build each trace's line for the graph's pixel columns.
std::size_t ReadAndPrepare(archive::Archive& archive,
                           const std::vector<decoding::FieldIndex>& fields,
                           const presentation::TimeSpan& span, std::size_t& bytes) {
  const presentation::PlotSeries series = archive::ReadPlotSeries(archive, fields, span);
  const std::vector<std::size_t> starts =
      presentation::SegmentStarts(series.times, presentation::GapThreshold(series.times));
  std::size_t points = 0;
  for (const std::vector<double>& trace : series.values)
    points += presentation::EnvelopePoints(series.times, trace, starts, span, kColumns).size();
  benchmark::DoNotOptimize(points);
  bytes = series.times.capacity() * sizeof(double);
  for (const std::vector<double>& trace : series.values)
    bytes += trace.capacity() * sizeof(double);
  return series.size();
}

void BM_PlotRange(benchmark::State& state) {
  PlotArchive& big = Big();
  const auto& fields = FieldsOf(state.range(0));
  const presentation::TimeSpan span{big.end - static_cast<double>(state.range(1)) * kDay, big.end};
  archive::Archive archive(big.path);
  std::size_t receptions = 0, bytes = 0;
  for (auto _ : state)
    receptions = ReadAndPrepare(archive, fields, span, bytes);
  const double samples = static_cast<double>(receptions * fields.size());
  state.counters["samples"] = samples;
  state.counters["receptions"] = static_cast<double>(receptions);
  state.counters["bytes_per_sample"] = static_cast<double>(bytes) / samples;
  state.counters["archive_frames"] = kFrames;
  state.counters["archive_MB"] = big.bytes / 1e6;
}
BENCHMARK(BM_PlotRange)
    ->Args({1, 1})
    ->Args({1, 7})
    ->Args({4, 7})
    ->Args({4, 30})
    ->Unit(benchmark::kMillisecond);

// A redraw while panning: the line of one trace over 1,000,000 samples in range (all the
// archive's) for 1500 pixel columns, the span moved a little each time.
void BM_PlotRedraw(benchmark::State& state) {
  PlotArchive& big = Big();
  archive::Archive archive(big.path);
  const decoding::FieldIndex field = 53;
  const presentation::PlotSeries series =
      archive::ReadPlotSeries(archive, {&field, 1}, {FirstTime(), big.end});
  const std::vector<std::size_t> starts =
      presentation::SegmentStarts(series.times, presentation::GapThreshold(series.times));
  presentation::TimeSpan span{FirstTime(), big.end};
  double shift = 1;
  std::size_t points = 0;
  for (auto _ : state) {
    span.from += shift;
    span.to += shift;
    shift = -shift;
    points =
        presentation::EnvelopePoints(series.times, series.values[0], starts, span, kColumns).size();
    benchmark::DoNotOptimize(points);
  }
  state.counters["samples"] = static_cast<double>(series.size());
  state.counters["points"] = static_cast<double>(points);
  state.counters["passes"] = static_cast<double>(starts.size());
}
BENCHMARK(BM_PlotRedraw)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvante
