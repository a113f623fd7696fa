/*
 * Gives what the legend and readout show: the sample nearest the cursor and the count, last, min,
 * max and mean of a trace's values. Both look only at the indexes that VisibleSamples finds for
 * the span. The text helpers print NaN as "-".
 */
#include "presentation/plot_readout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "presentation/number_text.h"

namespace orvante::presentation {

std::optional<std::size_t> NearestSample(std::span<const double> times, const TimeSpan& visible,
                                         double cursor) {
  const IndexRange range = VisibleSamples(times, visible);
  if (range.empty()) return std::nullopt;
  const auto begin = times.begin() + static_cast<std::ptrdiff_t>(range.first);
  const auto end = times.begin() + static_cast<std::ptrdiff_t>(range.last);
  // lower_bound finds the first visible sample at or after the cursor, and the nearer of it and
  // the one before wins. Example: samples at 10 and 14 with the cursor at 12 give 10, because the
  // tie goes to the earlier one.
  const auto after = std::lower_bound(begin, end, cursor);
  // A cursor before the first or after the last visible sample snaps to that edge sample.
  if (after == begin) return range.first;
  if (after == end) return range.last - 1;
  const auto before = after - 1;
  const auto nearest = cursor - *before <= *after - cursor ? before : after;
  return static_cast<std::size_t>(nearest - times.begin());
}

TraceStatistics VisibleStatistics(std::span<const double> times, std::span<const double> values,
                                  const TimeSpan& visible) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // The figures start as NaN, so without any value they stay NaN and the legend shows "-".
  TraceStatistics statistics{0, kNaN, kNaN, kNaN, kNaN};
  const IndexRange range = VisibleSamples(times, visible);
  double sum = 0;
  for (std::size_t k = range.first; k < range.last && k < values.size(); ++k) {
    const double value = values[k];
    // Only NaN is skipped, so infinities take part in the min, max and mean.
    if (std::isnan(value)) continue;
    if (statistics.count == 0) {
      statistics.min = statistics.max = value;
    } else {
      statistics.min = std::min(statistics.min, value);
      statistics.max = std::max(statistics.max, value);
    }
    // last is the latest non-NaN value in time order.
    statistics.last = value;
    sum += value;
    ++statistics.count;
  }
  if (statistics.count > 0) statistics.mean = sum / static_cast<double>(statistics.count);
  return statistics;
}

std::string LegendValueText(double value) {
  return std::isnan(value) ? std::string("-") : GeneralNumberText(value);
}

std::string LegendMeanText(double mean) {
  if (std::isnan(mean)) return "-";
  char rounded[32];
  // Rounds to six significant digits, then prints the parsed value in general number text.
  // Example: 3.14159265 becomes "3.14159", and 1234567.8 becomes "1234570".
  std::snprintf(rounded, sizeof rounded, "%.6g", mean);
  return GeneralNumberText(std::strtod(rounded, nullptr));
}

}  // namespace orvante::presentation
