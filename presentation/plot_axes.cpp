/*
 * Sorts each trace of a graph onto a value axis by its unit label, decides whether a field may
 * join a graph, and scales an axis to the data in view. All three compare the strings from
 * decoding::UnitLabel. AutoValueRange looks only at the samples that VisibleSamples finds for the
 * span.
 */
#include "presentation/plot_axes.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "decoding/field_catalogue.h"

namespace orvante::presentation {

std::vector<PlotAxis> TraceAxes(const PlotGraph& graph) {
  std::vector<PlotAxis> axes;
  if (graph.traces.empty()) return axes;
  // The first trace's unit sets the left axis, and any other label goes right. When traces join
  // only through CanAddTrace, a graph has at most two units, so the right axis holds a single
  // unit.
  const std::string_view left = decoding::UnitLabel(graph.traces.front().field);
  for (const PlotTrace& trace : graph.traces)
    axes.push_back(decoding::UnitLabel(trace.field) == left ? PlotAxis::Left : PlotAxis::Right);
  return axes;
}

bool CanAddTrace(const PlotGraph& graph, decoding::FieldIndex field) {
  if (field < 0 || field >= decoding::FieldCount) return false;
  if (graph.traces.size() >= kMaxTracesPerGraph) return false;
  // The find before each push keeps the labels distinct, so units.size() counts the graph's units,
  // not its traces.
  std::vector<std::string_view> units;
  for (const PlotTrace& trace : graph.traces) {
    const std::string_view unit = decoding::UnitLabel(trace.field);
    if (std::find(units.begin(), units.end(), unit) == units.end()) units.push_back(unit);
  }
  const std::string_view unit = decoding::UnitLabel(field);
  // With units V and A already present, a field in V is accepted and one in a third unit is
  // refused; with only V present, a field of any unit is accepted.
  return units.size() < 2 || std::find(units.begin(), units.end(), unit) != units.end();
}

ValueRange AutoValueRange(const PlotSeries& series, std::span<const std::size_t> traces,
                          const TimeSpan& visible) {
  const IndexRange range = VisibleSamples(series.times, visible);
  double low = INFINITY, high = -INFINITY;
  for (const std::size_t trace : traces) {
    if (trace >= series.values.size()) continue;
    const std::vector<double>& values = series.values[trace];
    for (std::size_t k = range.first; k < range.last && k < values.size(); ++k) {
      const double value = values[k];
      if (!std::isfinite(value)) continue;
      low = std::min(low, value);
      high = std::max(high, value);
    }
  }
  // This holds only when no finite value was seen, since low and high are still at +inf and -inf;
  // the default range 0 to 1 is returned.
  if (low > high) return {};
  if (low == high) return {low - 1, high + 1};
  // Example: values from 10 to 30 give room 1 and the range 9 to 31.
  const double room = (high - low) / 20;
  return {low - room, high + room};
}

}  // namespace orvante::presentation
