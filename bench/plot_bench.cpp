// The plot window over a large archive: choosing a range of the last <days> days of
// <fields> fields, read and drawn for ~1500 pixel columns (BM_PlotRange/<fields>/<days>),
// and a redraw of 1,000,000 samples while panning (BM_PlotRedraw). The archive holds 1,000,000
// distinct frames received in passes: 27 minutes every 90 minutes, a frame every 0.3 s (86,400 a
// day, 604,800 a week). It is built once and kept at $ORVANTE_PLOT_BENCH_ARCHIVE, or in the
// temporary folder, and used again while it holds the 1,000,000 frames.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/plot_reader.h"
#include "archive/tests/archive_fixture.h"
#include "decoding/beacon_decoder.h"
#include "presentation/plot_navigation.h"
#include "presentation/plot_series.h"
#include "presentation/plot_session.h"
#include "tools/beacon_encoder.h"

namespace orvante {
namespace {

constexpr int kFrames = 1000000;
constexpr int kFramesPerPass = 5400;
constexpr double kFrameSpacing = 0.3;
constexpr double kPassSpacing = 90 * 60;
constexpr int kColumns = 1500;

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

// One graph of a voltage; or two graphs: a voltage and a current, two temperatures.
presentation::PlotSet SetOf(std::int64_t fields) {
  using presentation::PlotTrace;
  presentation::PlotSet set;
  set.name = "bench";
  if (fields == 1) {
    set.graphs = {{{{53, PlotTrace::Style::Lines}}}};
  } else {
    set.graphs = {{{{53, PlotTrace::Style::Lines}, {52, PlotTrace::Style::Lines}}},
                  {{{55, PlotTrace::Style::Lines}, {56, PlotTrace::Style::Lines}}}};
  }
  return set;
}

// What the window does to draw every graph: each trace's line for the graph's pixel
// columns, both axes scaled to the visible data, the legend table.
std::size_t Draw(const presentation::PlotSession& session) {
  std::size_t drawn = 0;
  for (std::size_t graph = 0; graph < session.set().graphs.size(); ++graph) {
    for (std::size_t trace = 0; trace < session.set().graphs[graph].traces.size(); ++trace)
      drawn += session.Line(graph, trace, kColumns).size();
    benchmark::DoNotOptimize(session.Axis(graph, presentation::PlotAxis::Left));
    benchmark::DoNotOptimize(session.Axis(graph, presentation::PlotAxis::Right));
    drawn += session.Legend(graph).size();
  }
  return drawn;
}

// What the window does when a range is chosen: ask for the read, read the samples on the
// archive's side, hand them over, draw.
void ReadAndDraw(archive::Archive& archive, presentation::PlotSession& session) {
  const auto request = session.PendingRead();
  if (!request) return;
  session.Loaded(*request, archive::ReadPlotSeries(archive, request->fields, request->span));
  benchmark::DoNotOptimize(Draw(session));
}

void BM_PlotRange(benchmark::State& state) {
  PlotArchive& big = Big();
  const presentation::TimeSpan span{
      big.end - static_cast<double>(state.range(1)) * presentation::kDay, big.end};
  archive::Archive archive(big.path);
  std::size_t receptions = 0, bytes = 0, fields = 0;
  for (auto _ : state) {
    presentation::PlotSession session(SetOf(state.range(0)));
    session.ChooseSpan(span);
    ReadAndDraw(archive, session);
    const presentation::PlotSeries& series = session.series();
    receptions = series.size();
    fields = series.fields.size();
    bytes = series.times.capacity() * sizeof(double);
    for (const std::vector<double>& trace : series.values)
      bytes += trace.capacity() * sizeof(double);
  }
  const double samples = static_cast<double>(receptions * fields);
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

// A redraw while panning: one trace with 1,000,000 samples in range (all the archive's) for
// 1500 pixel columns, with its axis and legend, the span moved a little each time.
void BM_PlotRedraw(benchmark::State& state) {
  PlotArchive& big = Big();
  archive::Archive archive(big.path);
  presentation::PlotSession session(SetOf(1));
  const presentation::TimeSpan all{FirstTime() - 60, big.end + 60};
  session.ChooseSpan(all);
  ReadAndDraw(archive, session);
  double shift = 1;
  std::size_t drawn = 0;
  for (auto _ : state) {
    session.Show(presentation::Pan(session.visible(), shift));
    shift = -shift;
    drawn = Draw(session);
  }
  state.counters["samples"] = static_cast<double>(session.series().size());
  state.counters["points"] = static_cast<double>(drawn);
}
BENCHMARK(BM_PlotRedraw)->Unit(benchmark::kMillisecond);

// What a live frame costs the live road while a plot of four traces follows it: the plot
// window's listener decodes the four fields of the frame and adds them to the session (a
// redraw, at most four a second, is the window's own time, not the road's). The session
// starts with a day of samples at 200 frames a second.
void BM_PlotLiveFrame(benchmark::State& state) {
  presentation::PlotSession session(SetOf(4));
  const double start = FirstTime();
  session.ChooseSpan({start - 86400, start});
  const auto request = session.PendingRead();
  presentation::PlotSeries day;
  day.fields = request->fields;
  day.values.resize(day.fields.size());
  for (double t = start - 86400; t < start; t += 0.005) {
    day.times.push_back(t);
    for (std::vector<double>& values : day.values)
      values.push_back(t);
  }
  session.Loaded(*request, std::move(day));
  session.Follow(true, start);
  const decoding::FrameBuffer frame = tools::ToFrameBuffer(archive::Beacon(7));
  double time = start;
  decoding::TelemetryRecord record;
  for (auto _ : state) {
    time += 0.005;
    for (const decoding::FieldIndex field : session.series().fields)
      record.Values[static_cast<std::size_t>(field)] = decoding::DecodeValue(frame, field);
    benchmark::DoNotOptimize(session.AddLive(time, record, time));
  }
  state.counters["samples"] = static_cast<double>(session.series().size());
}
BENCHMARK(BM_PlotLiveFrame);

}  // namespace
}  // namespace orvante
