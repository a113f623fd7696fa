#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decoding/telemetry_record.h"
#include "presentation/plot_axes.h"
#include "presentation/plot_envelope.h"
#include "presentation/plot_live.h"
#include "presentation/plot_navigation.h"
#include "presentation/plot_readout.h"
#include "presentation/plot_series.h"
#include "presentation/plot_set.h"

namespace orvante::presentation {

// What the plot window asks of the archive: the samples of fields over span. The answer
// comes back through PlotSession::Loaded with the request's number.
struct PlotReadRequest {
  std::uint64_t number = 0;
  std::vector<decoding::FieldIndex> fields;
  TimeSpan span;
};

// The state of one plot window, without any widget: its graphs and traces, the chosen and
// the visible span, the samples loaded, live follow. The window turns its events into
// these calls, sends PendingRead() to the archive's thread, hands the answer to Loaded()
// and draws what Line(), Axis(), Ticks(), Legend() and Readout() give.
class PlotSession {
 public:
  explicit PlotSession(PlotSet set);

  const PlotSet& set() const { return set_; }
  const TimeSpan& visible() const { return visible_; }
  const TimeSpan& chosen() const { return chosen_; }
  const PlotSeries& series() const { return series_; }
  bool following() const { return follow_.has_value(); }

  // A preset range ending at now; kept is the archive's span (see DecodableSpan).
  void ChoosePreset(RangePreset preset, double now, const std::optional<TimeSpan>& kept);
  // A typed from/to.
  void ChooseSpan(const TimeSpan& span);
  // Follow live: the right edge at now, the width of the visible span.
  void Follow(bool on, double now);
  // Zoom, pan, box: the new visible span (see plot_navigation.h). Leaves live follow.
  void Show(const TimeSpan& span);
  // Double-click or Home: the chosen span again.
  void Home();

  // Adds a trace to a graph (a new graph at the bottom when graph is the graph count);
  // false when the graph has no room for it (CanAddTrace).
  bool AddTrace(std::size_t graph, PlotTrace trace);
  void RemoveTrace(std::size_t graph, std::size_t trace);

  // The read the window should start, if the samples loaded do not cover the visible span
  // or miss a field: the visible span, with half its width either side when it was panned
  // beyond the samples loaded. Nothing while the answer to an earlier request that covers
  // it is awaited.
  std::optional<PlotReadRequest> PendingRead();
  // The samples of a request; ignored when a later request was made meanwhile.
  void Loaded(const PlotReadRequest& request, PlotSeries series);

  // A live frame; true when the window should redraw now (at most a few times a second).
  bool AddLive(double time, const decoding::TelemetryRecord& record, double now);

  // Drawing: the line of a trace for the graph's width in pixel columns, the range of an
  // axis (fixed when the user fixed it), the time ticks.
  std::vector<PlotPoint> Line(std::size_t graph, std::size_t trace, int columns) const;
  ValueRange Axis(std::size_t graph, PlotAxis axis) const;
  void FixAxis(std::size_t graph, PlotAxis axis, const std::optional<ValueRange>& range);
  std::vector<TimeTick> Ticks(int max_ticks) const { return TimeTicks(visible_, max_ticks); }

  // A row of the legend table per trace of the graph, over the visible span.
  std::vector<TraceStatistics> Legend(std::size_t graph) const;
  // The cursor's time and the value of every trace of every graph at the nearest sample.
  struct Readout {
    double time;
    std::size_t sample;
    std::vector<std::vector<double>> values;  // [graph][trace]
  };
  std::optional<Readout> ReadoutAt(double cursor) const;

 private:
  // The index of a field in series_, or nullopt when it is not loaded.
  std::optional<std::size_t> Column(decoding::FieldIndex field) const;
  std::vector<decoding::FieldIndex> Fields() const;
  void Reshape();

  PlotSet set_;
  TimeSpan chosen_;
  TimeSpan visible_;
  TimeSpan loaded_{0, -1};  // empty until the first read
  PlotSeries series_;
  std::vector<std::size_t> segment_starts_;
  std::vector<std::vector<std::optional<ValueRange>>> fixed_;  // [graph][axis]
  std::optional<LiveFollow> follow_;
  double gap_threshold_ = kMinimumGapSeconds;
  PlotReadRequest asked_;  // the last request; its answer is the one that counts
  bool awaiting_ = false;
};

}  // namespace orvante::presentation
