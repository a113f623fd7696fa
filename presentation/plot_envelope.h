#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "presentation/plot_series.h"

namespace orvante::presentation {

// A point of a trace's line. A point whose value is NaN ends a segment: the line is not
// drawn through it.
struct PlotPoint {
  double time;
  double value;
};

// The line of one trace over span drawn `columns` pixel columns wide. Up to a few samples
// per column every sample is a point; beyond that each column keeps its first, lowest,
// highest and last sample, in time order, so that the line covers the min-max envelope of
// the column's samples and no spike is lost. Samples of different segments (see
// SegmentStarts) never share a column's points, and a NaN point separates the segments.
// The sample just before and just after the span take part, so that the line runs on to
// the edges. NaN values are not drawn. values and times are of one length.
std::vector<PlotPoint> EnvelopePoints(std::span<const double> times, std::span<const double> values,
                                      std::span<const std::size_t> segment_starts,
                                      const TimeSpan& span, int columns);

}  // namespace orvante::presentation
