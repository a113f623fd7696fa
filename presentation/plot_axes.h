#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "decoding/telemetry_record.h"
#include "presentation/plot_series.h"
#include "presentation/plot_set.h"

// The value axes of a graph: traces of one unit share an axis, a second unit takes the
// right one; each axis scales to the visible data unless its range is fixed.
namespace orvante::presentation {

enum class PlotAxis { Left, Right };

// The axis of each trace: the first trace's unit on the left, the other unit on the right.
std::vector<PlotAxis> TraceAxes(const PlotGraph& graph);

// Whether field may join the graph: it has room, and the field's unit is one of the graph's
// or the graph has fewer than two units.
bool CanAddTrace(const PlotGraph& graph, decoding::FieldIndex field);

struct ValueRange {
  double low = 0;
  double high = 1;

  bool operator==(const ValueRange&) const = default;
};

// The range of an axis showing the traces of series listed in traces over visible: from
// the lowest to the highest value with a twentieth of their distance as room either side,
// never from zero unless the data reach it. A flat line gets one unit of room either side;
// without any finite value the range is 0 to 1.
ValueRange AutoValueRange(const PlotSeries& series, std::span<const std::size_t> traces,
                          const TimeSpan& visible);

}  // namespace orvante::presentation
