#pragma once

#include <optional>
#include <string>
#include <vector>

#include "presentation/plot_series.h"

// Zoom and pan of the shared time axis, and its ticks and labels in UTC.
namespace orvante::presentation {

// The narrowest and widest span the time axis shows, in seconds.
inline constexpr double kNarrowestSpan = 1;
inline constexpr double kWidestSpan = 200.0 * 365 * kDay;

// The span zoomed by factor (below 1 zooms in) around anchor, which stays where it is on
// the screen: the mouse wheel's pointer, or the middle for "+" and "-".
TimeSpan ZoomAround(const TimeSpan& span, double anchor, double factor);

// The span moved by seconds (positive: later).
TimeSpan Pan(const TimeSpan& span, double seconds);

// The span moved as the pointer dragged by pixels to the right across a plot `width` pixels
// wide: the content follows the pointer, so the span moves to earlier times.
TimeSpan PanByPixels(const TimeSpan& span, double pixels, double width);

// The wheel's zoom for a turn of `steps` notches (120 units each, positive away from the
// user, which zooms in): 0.8 per notch.
double WheelZoomFactor(double steps);

// The key commands of the plot: "+" and "-" zoom by 2 around the middle, the left and right
// arrows pan by a tenth of the span.
enum class PlotKey { ZoomIn, ZoomOut, Earlier, Later };
TimeSpan SpanAfterKey(const TimeSpan& span, PlotKey key);

// The span to read when the view moves to visible: nothing (nullopt) while loaded holds it,
// otherwise visible and half its width on either side, so that a little panning needs no
// further read.
std::optional<TimeSpan> SpanToRead(const TimeSpan& loaded, const TimeSpan& visible);

struct TimeTick {
  double time;
  std::string label;
};

// Ticks of the time axis at round UTC times (1, 2, 5, 10, 15, 30 s; 1, 2, 5, 10, 15, 30 min;
// 1, 2, 3, 6, 12 h; 1, 2, 7, 14 days; then months and years), at most max_ticks of them.
// Labels are "HH:mm:ss" or "HH:mm" within a day; over a span of more than a day every label
// carries its date: "yyyy-MM-dd HH:mm", or "yyyy-MM-dd" at midnight.
std::vector<TimeTick> TimeTicks(const TimeSpan& span, int max_ticks);

}  // namespace orvante::presentation
