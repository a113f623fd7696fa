/*
 * Reduces one trace to the points a line needs at a given pixel width. The walk runs from one
 * sample before the visible range to one after it. When the samples are few, each non-NaN sample
 * becomes a point. Otherwise a Column gathers the first, lowest, highest and last sample of each
 * pixel column and flushes them when the column changes. At every segment start the column is
 * flushed and end_segment inserts a NaN point that breaks the line.
 */
#include "presentation/plot_envelope.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace orvante::presentation {
namespace {

// Up to this many samples per column, on average, every sample is drawn.
constexpr std::size_t kSamplesPerColumnDrawn = 4;

// Marks a Column that holds no sample, and the state where no segment start lies ahead.
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// The first, lowest, highest and last sample of the column being gathered.
class Column {
 public:
  // The first sample sets all four indexes. Later a value replaces low or high only when it is
  // strictly beyond them, so among equal extremes the earlier sample is kept.
  void Add(std::size_t k, double value) {
    if (first_ == kNone) {
      first_ = lowest_ = highest_ = k;
      low_ = high_ = value;
    } else if (value < low_) {
      lowest_ = k;
      low_ = value;
    } else if (value > high_) {
      highest_ = k;
      high_ = value;
    }
    last_ = k;
  }

  // Sorting the indexes puts the points in time order, and unique drops a sample picked twice; for
  // example, indexes 5, 7, 5, 9 give points for 5, 7 and 9. Resetting first_ makes the next Add
  // start a fresh column.
  void Flush(std::span<const double> times, std::span<const double> values,
             std::vector<PlotPoint>& points) {
    if (first_ == kNone) return;
    std::array<std::size_t, 4> picked{first_, lowest_, highest_, last_};
    std::sort(picked.begin(), picked.end());
    const auto end = std::unique(picked.begin(), picked.end());
    for (auto k = picked.begin(); k != end; ++k)
      points.push_back({times[*k], values[*k]});
    first_ = kNone;
  }

 private:
  std::size_t first_ = kNone, lowest_ = 0, highest_ = 0, last_ = 0;
  double low_ = 0, high_ = 0;
};

}  // namespace

std::vector<PlotPoint> EnvelopePoints(std::span<const double> times, std::span<const double> values,
                                      std::span<const std::size_t> segment_starts,
                                      const TimeSpan& span, int columns) {
  std::vector<PlotPoint> points;
  if (times.empty() || values.size() != times.size() || columns < 1 || !(span.to >= span.from)) {
    return points;
  }
  const IndexRange visible = VisibleSamples(times, span);
  // One extra sample on each side, where it exists, lets the line run on to the plot's edges.
  const std::size_t first = visible.first > 0 ? visible.first - 1 : 0;
  const std::size_t last = visible.last < times.size() ? visible.last + 1 : times.size();

  // upper_bound skips a start equal to first, since the walk begins there and needs no break
  // before it.
  auto next_start_at = std::upper_bound(segment_starts.begin(), segment_starts.end(), first);
  std::size_t next_start = next_start_at == segment_starts.end() ? kNone : *next_start_at;
  const auto end_segment = [&](std::size_t k) {
    // The separator sits halfway between the last sample of one segment and the first of the next.
    // It is left out when there are no points yet or the last point is already NaN, so separators
    // never double. k is always above first here, so k - 1 is valid.
    if (!points.empty() && !std::isnan(points.back().value)) {
      points.push_back({(times[k - 1] + times[k]) / 2, std::numeric_limits<double>::quiet_NaN()});
    }
    ++next_start_at;
    next_start = next_start_at == segment_starts.end() ? kNone : *next_start_at;
  };

  const auto column_count = static_cast<std::size_t>(columns);
  // Example: 8 columns draw every sample when at most 32 are taken.
  if (last - first <= kSamplesPerColumnDrawn * column_count) {
    points.reserve(last - first + 8);
    for (std::size_t k = first; k < last; ++k) {
      if (k == next_start) end_segment(k);
      if (!std::isnan(values[k])) points.push_back({times[k], values[k]});
    }
    return points;
  }

  points.reserve(4 * column_count + 8);
  const double width = (span.to - span.from) / static_cast<double>(columns);
  // A zero-width span puts every sample into column 0.
  const double per_second = width > 0 ? 1 / width : 0;
  const double last_column = static_cast<double>(columns - 1);
  Column column;
  // -1 never equals a clamped column index, which is at least 0, so the first sample opens a
  // column.
  double current = -1;
  for (std::size_t k = first; k < last; ++k) {
    // The column is flushed before the separator so that its points stay on the earlier side of
    // the break.
    if (k == next_start) {
      column.Flush(times, values, points);
      end_segment(k);
    }
    // The clamp puts the extra sample before span.from into column 0 and the one after span.to
    // into the last column.
    const double at = std::clamp(std::floor((times[k] - span.from) * per_second), 0.0, last_column);
    if (at != current) {
      column.Flush(times, values, points);
      current = at;
    }
    // A NaN sample is not gathered, but it still moves the walk to its column.
    if (!std::isnan(values[k])) column.Add(k, values[k]);
  }
  column.Flush(times, values, points);
  return points;
}

}  // namespace orvante::presentation
