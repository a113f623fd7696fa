/*
 * Keeps a live series up to date: Add puts each frame's values into time order and sets a flag
 * that RedrawDue reads and clears to limit redraws. DropBefore cuts old samples from times and
 * from every trace.
 */
#include "presentation/plot_live.h"

#include <algorithm>

namespace orvante::presentation {

void LiveFollow::Add(PlotSeries& series, double time, const decoding::TelemetryRecord& record) {
  // upper_bound places a frame with the same time as earlier ones after them, so equal times keep
  // their order of arrival.
  const auto at = std::upper_bound(series.times.begin(), series.times.end(), time);
  const auto index = at - series.times.begin();
  series.times.insert(at, time);
  for (std::size_t trace = 0; trace < series.values.size() && trace < series.fields.size();
       ++trace) {
    std::vector<double>& values = series.values[trace];
    values.insert(values.begin() + index,
                  record.Values[static_cast<std::size_t>(series.fields[trace])]);
  }
  added_ = true;
  // Dropping moves the kept samples: done only once the old ones are as many as they.
  const double keep_from = time - 2 * width_;
  const auto old = std::lower_bound(series.times.begin(), series.times.end(), keep_from);
  if (old - series.times.begin() > series.times.end() - old) DropBefore(series, keep_from);
}

bool LiveFollow::RedrawDue(double now) {
  // The initial -1e300 lets the first due check pass. Redraws are at least 0.25 s apart.
  if (!added_ || now - last_redraw_ < 1 / kRedrawsPerSecond) return false;
  last_redraw_ = now;
  added_ = false;
  return true;
}

void DropBefore(PlotSeries& series, double time) {
  const auto end = std::lower_bound(series.times.begin(), series.times.end(), time);
  const auto count = end - series.times.begin();
  series.times.erase(series.times.begin(), end);
  // The min keeps the erase inside a trace that is shorter than times.
  for (std::vector<double>& values : series.values)
    values.erase(values.begin(),
                 values.begin() +
                     std::min<std::ptrdiff_t>(count, static_cast<std::ptrdiff_t>(values.size())));
}

}  // namespace orvante::presentation
