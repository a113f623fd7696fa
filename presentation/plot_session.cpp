/*
 * Keeps the state of one plot window and turns user actions into spans and read requests.
 * PendingRead() compares the fields of all traces and the visible span with what was last loaded
 * and what was last asked. It numbers each request so that Loaded() accepts only the latest
 * answer. Loaded() and AddLive() keep the gap segments in step with the samples, and the drawing
 * methods map each trace to its column in series_ by field.
 */
#include "presentation/plot_session.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace orvante::presentation {
namespace {

// Both ends included. Because loaded_ starts as {0, -1}, no span of real times is covered before
// the first load.
bool Covers(const TimeSpan& outer, const TimeSpan& inner) {
  return inner.from >= outer.from && inner.to <= outer.to;
}

// Any axis other than Left takes the second slot, so fixed_ holds exactly two entries per graph.
std::size_t AxisIndex(PlotAxis axis) {
  return axis == PlotAxis::Left ? 0 : 1;
}

}  // namespace

PlotSession::PlotSession(PlotSet set) : set_(std::move(set)) {
  // Keeps fixed_ one-to-one with set_.graphs; Axis() and FixAxis() index it by graph.
  fixed_.resize(set_.graphs.size(), std::vector<std::optional<ValueRange>>(2));
}

void PlotSession::ChoosePreset(RangePreset preset, double now,
                               const std::optional<TimeSpan>& kept) {
  set_.range = preset;
  chosen_ = visible_ = PresetSpan(preset, now, kept);
  // Already following: the follow restarts with the preset's width, so the right edge stays at
  // now.
  if (follow_) follow_.emplace(visible_.to - visible_.from);
}

void PlotSession::ChooseSpan(const TimeSpan& span) {
  chosen_ = visible_ = span;
  follow_.reset();
}

void PlotSession::Follow(bool on, double now) {
  if (!on) {
    follow_.reset();
    return;
  }
  // A visible span narrower than kNarrowestSpan (zero width, for instance) is widened to it.
  follow_.emplace(std::max(visible_.to - visible_.from, kNarrowestSpan));
  visible_ = follow_->Span(now);
}

void PlotSession::Show(const TimeSpan& span) {
  // chosen_ is left as it was, so Home() can return to it after zooming or panning.
  visible_ = span;
  follow_.reset();
}

void PlotSession::Home() {
  visible_ = chosen_;
}

bool PlotSession::AddTrace(std::size_t graph, PlotTrace trace) {
  if (graph > set_.graphs.size()) return false;
  if (graph == set_.graphs.size()) {
    // The trace is checked against an empty graph first, so a refused trace never leaves an empty
    // graph behind; fixed_ grows with the graphs.
    if (set_.graphs.size() == kMaxGraphs || !CanAddTrace({}, trace.field)) return false;
    set_.graphs.emplace_back();
    fixed_.emplace_back(2);
  }
  if (!CanAddTrace(set_.graphs[graph], trace.field)) return false;
  set_.graphs[graph].traces.push_back(trace);
  return true;
}

void PlotSession::RemoveTrace(std::size_t graph, std::size_t trace) {
  if (graph >= set_.graphs.size() || trace >= set_.graphs[graph].traces.size()) return;
  auto& traces = set_.graphs[graph].traces;
  // The field's samples stay in series_, so PendingRead() asks for nothing until the span changes.
  traces.erase(traces.begin() + static_cast<std::ptrdiff_t>(trace));
}

// Each field once, in the order of the first trace using it; asked_.fields is compared with this
// order.
std::vector<decoding::FieldIndex> PlotSession::Fields() const {
  std::vector<decoding::FieldIndex> fields;
  for (const PlotGraph& graph : set_.graphs) {
    for (const PlotTrace& trace : graph.traces) {
      if (std::find(fields.begin(), fields.end(), trace.field) == fields.end()) {
        fields.push_back(trace.field);
      }
    }
  }
  return fields;
}

std::optional<std::size_t> PlotSession::Column(decoding::FieldIndex field) const {
  const auto at = std::find(series_.fields.begin(), series_.fields.end(), field);
  if (at == series_.fields.end()) return std::nullopt;
  return static_cast<std::size_t>(at - series_.fields.begin());
}

std::optional<PlotReadRequest> PlotSession::PendingRead() {
  const std::vector<decoding::FieldIndex> fields = Fields();
  if (fields.empty()) return std::nullopt;
  const bool all_loaded = std::all_of(fields.begin(), fields.end(),
                                      [&](decoding::FieldIndex field) { return Column(field); });
  // Example: loaded 100..200 and visible 120..180 needs no read, but visible 150..250 does.
  if (all_loaded && Covers(loaded_, visible_)) return std::nullopt;
  // An awaited read for the same fields that covers the visible span will bring what is missing.
  if (awaiting_ && asked_.fields == fields && Covers(asked_.span, visible_)) return std::nullopt;
  // Panned beyond the samples: some room either side, so that panning on needs no read at
  // once. A new range or a new field: just what is shown, the quickest to draw.
  const bool panned = all_loaded && visible_.to >= loaded_.from && visible_.from <= loaded_.to;
  const std::optional<TimeSpan> wider = SpanToRead(loaded_, visible_);
  TimeSpan span = panned && wider ? *wider : visible_;
  // Following live, nothing lies after now.
  if (following()) span.to = visible_.to;
  // A higher number makes any answer still in flight for an earlier request stale.
  asked_ = {asked_.number + 1, fields, span};
  awaiting_ = true;
  return asked_;
}

void PlotSession::Loaded(const PlotReadRequest& request, PlotSeries series) {
  if (!awaiting_ || request.number != asked_.number) return;
  awaiting_ = false;
  series_ = std::move(series);
  // loaded_ is the span that was asked for, not the extent of the samples, so an empty stretch
  // counts as covered.
  loaded_ = request.span;
  Reshape();
}

void PlotSession::Reshape() {
  gap_threshold_ = GapThreshold(series_.times);
  segment_starts_ = SegmentStarts(series_.times, gap_threshold_);
}

bool PlotSession::AddLive(double time, const decoding::TelemetryRecord& record, double now) {
  // Only while following, and only after a read has set the fields the record is sampled into.
  if (!follow_ || series_.fields.empty()) return false;
  const bool at_end = series_.times.empty() || time >= series_.times.back();
  const bool gap = !series_.times.empty() && time - series_.times.back() > gap_threshold_;
  const std::size_t before = series_.size();
  follow_->Add(series_, time, record);
  // gap_threshold_ is recomputed only here; a plain append keeps the threshold of the last
  // Reshape().
  if (!at_end || series_.size() != before + 1) {
    Reshape();  // a late frame, or old samples dropped
  } else if (gap || segment_starts_.empty()) {
    segment_starts_.push_back(series_.size() - 1);
  }
  loaded_.to = std::max(loaded_.to, time);
  // Follows the oldest kept sample forward as old ones are dropped; with none left, it starts at
  // the new time.
  loaded_.from = std::max(loaded_.from, series_.times.empty() ? time : series_.times.front());
  visible_ = follow_->Span(now);
  return follow_->RedrawDue(now);
}

std::vector<PlotPoint> PlotSession::Line(std::size_t graph, std::size_t trace, int columns) const {
  // Empty for an unknown graph or trace, and for a field not loaded yet.
  if (graph >= set_.graphs.size() || trace >= set_.graphs[graph].traces.size()) return {};
  const auto column = Column(set_.graphs[graph].traces[trace].field);
  if (!column) return {};
  return EnvelopePoints(series_.times, series_.values[*column], segment_starts_, visible_, columns);
}

ValueRange PlotSession::Axis(std::size_t graph, PlotAxis axis) const {
  if (graph >= set_.graphs.size()) return {};
  if (const auto& fixed = fixed_[graph][AxisIndex(axis)]) return *fixed;
  // Only traces on the asked axis count; fields not loaded yet are skipped.
  const std::vector<PlotAxis> axes = TraceAxes(set_.graphs[graph]);
  std::vector<std::size_t> columns;
  for (std::size_t trace = 0; trace < axes.size(); ++trace) {
    if (axes[trace] != axis) continue;
    if (const auto column = Column(set_.graphs[graph].traces[trace].field)) {
      columns.push_back(*column);
    }
  }
  return AutoValueRange(series_, columns, visible_);
}

void PlotSession::FixAxis(std::size_t graph, PlotAxis axis,
                          const std::optional<ValueRange>& range) {
  // nullopt returns the axis to the automatic range.
  if (graph < fixed_.size()) fixed_[graph][AxisIndex(axis)] = range;
}

std::vector<TraceStatistics> PlotSession::Legend(std::size_t graph) const {
  std::vector<TraceStatistics> rows;
  if (graph >= set_.graphs.size()) return rows;
  for (const PlotTrace& trace : set_.graphs[graph].traces) {
    const auto column = Column(trace.field);
    // A trace whose field is not loaded still gets a row, over no samples, so the rows line up
    // with the traces.
    rows.push_back(column ? VisibleStatistics(series_.times, series_.values[*column], visible_)
                          : VisibleStatistics({}, {}, visible_));
  }
  return rows;
}

std::optional<PlotSession::Readout> PlotSession::ReadoutAt(double cursor) const {
  const auto sample = NearestSample(series_.times, visible_, cursor);
  if (!sample) return std::nullopt;
  Readout readout{series_.times[*sample], *sample, {}};
  for (const PlotGraph& graph : set_.graphs) {
    std::vector<double>& values = readout.values.emplace_back();
    for (const PlotTrace& trace : graph.traces) {
      const auto column = Column(trace.field);
      // NaN for a field not loaded, so values keeps the [graph][trace] shape of the set.
      values.push_back(column ? series_.values[*column][*sample]
                              : std::numeric_limits<double>::quiet_NaN());
    }
  }
  return readout;
}

}  // namespace orvante::presentation
