#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "presentation/plot_series.h"

namespace orvante::presentation {

// The sample of the visible span nearest to the cursor's time (the earlier one of two
// equally near); nullopt when the span holds no sample.
std::optional<std::size_t> NearestSample(std::span<const double> times, const TimeSpan& visible,
                                         double cursor);

// A trace's row of the legend table over the visible span. NaN values are left out;
// count is the number of values that took part. Without any, the figures are NaN.
struct TraceStatistics {
  std::size_t count = 0;
  double last;
  double min;
  double max;
  double mean;
};

TraceStatistics VisibleStatistics(std::span<const double> times, std::span<const double> values,
                                  const TimeSpan& visible);

// The texts the legend table and the readout show: general number text, "-" for NaN.
std::string LegendValueText(double value);
// The mean is worked out, not received: six significant digits, "-" for NaN.
std::string LegendMeanText(double mean);

}  // namespace orvante::presentation
