#pragma once

#include "decoding/telemetry_record.h"
#include "presentation/plot_series.h"

namespace orvante::presentation {

// A plot that follows live reception: the right edge is now, each decoded frame is added to
// the series as it arrives, and the plot is redrawn at most kRedrawsPerSecond times a second.
// The caller's clock gives every time (seconds since 1970 UTC).
class LiveFollow {
 public:
  static constexpr double kRedrawsPerSecond = 4;

  // Follows with the span width seconds wide.
  explicit LiveFollow(double width) : width_(width) {}

  double width() const { return width_; }
  TimeSpan Span(double now) const { return {now - width_, now}; }

  // Adds the record's values of the series' fields at time; a frame received before the last
  // one goes to its place in time order. Samples older than twice the width before time are
  // dropped now and then, so that following for days keeps the memory of two spans.
  void Add(PlotSeries& series, double time, const decoding::TelemetryRecord& record);

  // Whether a redraw is due at now: a frame came since the last redraw and the last one is
  // at least 1 / kRedrawsPerSecond seconds ago. A true answer counts as the redraw.
  bool RedrawDue(double now);

 private:
  double width_;
  double last_redraw_ = -1e300;
  bool added_ = false;
};

// Drops the samples before time from the series.
void DropBefore(PlotSeries& series, double time);

}  // namespace orvante::presentation
