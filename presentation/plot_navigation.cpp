/*
 * Computes spans of the time axis for zoom, pan, keys and read-ahead, and places its ticks, all in
 * seconds since 1970 UTC. Ticks first try the fixed steps of kSecondSteps, finest first. When none
 * fits, they step by whole months, which are found by round trips through StampText and
 * StampSeconds.
 */
#include "presentation/plot_navigation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvante::presentation {
namespace {

// 1970-01-05, a Monday: weeks start on Mondays.
constexpr double kFirstMonday = 4 * kDay;

// Ascending, so TimeTicks takes the finest step whose ticks fit.
constexpr double kSecondSteps[] = {
    1,        2,           5,           10,           15,           30,
    kMinute,  2 * kMinute, 5 * kMinute, 10 * kMinute, 15 * kMinute, 30 * kMinute,
    kHour,    2 * kHour,   3 * kHour,   6 * kHour,    12 * kHour,   kDay,
    2 * kDay, kWeek,       2 * kWeek,
};
// Months per step, up to 1200 (a century).
constexpr int kMonthSteps[] = {1, 2, 3, 6, 12, 24, 60, 120, 240, 600, 1200};

TimeSpan Ordered(const TimeSpan& span) {
  return span.to >= span.from ? span : TimeSpan{span.to, span.from};
}

// Cuts fixed positions of the stamp: substr(11, 8) is the time of day, (0, 10) the date, and (0,
// 16) the date with hours and minutes.
std::string Label(double time, double step, bool with_date) {
  const std::string stamp = StampText(time);  // yyyy-MM-dd HH:mm:ss.fff
  if (with_date) {
    return stamp.substr(11, 8) == "00:00:00" ? stamp.substr(0, 10) : stamp.substr(0, 16);
  }
  return step < kMinute ? stamp.substr(11, 8) : stamp.substr(11, 5);
}

// Month count since year 0 of a time, and back.
int MonthOf(double time) {
  const std::string stamp = StampText(time);
  return std::stoi(stamp.substr(0, 4)) * 12 + std::stoi(stamp.substr(5, 2)) - 1;
}

// The inverse: 24265 gives year 24265 / 12 = 2022 and month 24265 % 12 + 1 = 2. The result is 0
// when the text does not parse.
double StartOfMonth(int month) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-01 00:00:00.000", month / 12, month % 12 + 1);
  return StampSeconds(stamp).value_or(0);
}

}  // namespace

TimeSpan ZoomAround(const TimeSpan& given, double anchor, double factor) {
  const TimeSpan span = Ordered(given);
  const double width = span.to - span.from;
  // A factor that is not positive or not finite leaves the span unchanged, apart from its order.
  if (!(factor > 0) || !std::isfinite(factor)) return span;
  // The ratio applied below comes from the clamped width, so the anchor stays fixed even when the
  // limits cut the zoom.
  double new_width = std::clamp(width * factor, kNarrowestSpan, kWidestSpan);
  // A span of zero width is rebuilt centred on the anchor.
  if (width <= 0) return {anchor - new_width / 2, anchor + new_width / 2};
  const double applied = new_width / width;
  // Example: span 0 to 100 with anchor 80 and factor 0.5 gives 40 to 90, so the anchor stays at
  // 80% of the width.
  const double at = std::clamp(anchor, span.from, span.to);
  return {at - (at - span.from) * applied, at + (span.to - at) * applied};
}

TimeSpan Pan(const TimeSpan& span, double seconds) {
  return {span.from + seconds, span.to + seconds};
}

TimeSpan PanByPixels(const TimeSpan& span, double pixels, double width) {
  if (!(width > 0)) return span;
  // Example: a drag of 100 px to the right on a 1000 px plot showing 600 s pans by -60 s.
  return Pan(span, -pixels / width * (span.to - span.from));
}

double WheelZoomFactor(double steps) {
  // One notch (steps = 1) gives 0.8, which zooms in; steps = -1 gives 1.25, which zooms out.
  return std::pow(0.8, steps);
}

TimeSpan SpanAfterKey(const TimeSpan& span, PlotKey key) {
  const double middle = (span.from + span.to) / 2, width = span.to - span.from;
  switch (key) {
    case PlotKey::ZoomIn:
      return ZoomAround(span, middle, 0.5);
    case PlotKey::ZoomOut:
      return ZoomAround(span, middle, 2);
    case PlotKey::Earlier:
      return Pan(span, -width / 10);
    case PlotKey::Later:
      return Pan(span, width / 10);
  }
  return span;
}

std::optional<TimeSpan> SpanToRead(const TimeSpan& loaded, const TimeSpan& visible) {
  // Example: visible 100 to 200, not inside loaded, gives a read of 50 to 250.
  if (visible.from >= loaded.from && visible.to <= loaded.to) return std::nullopt;
  const double margin = (visible.to - visible.from) / 2;
  return TimeSpan{visible.from - margin, visible.to + margin};
}

std::vector<TimeTick> TimeTicks(const TimeSpan& given, int max_ticks) {
  std::vector<TimeTick> ticks;
  const TimeSpan span = Ordered(given);
  const double width = span.to - span.from;
  if (max_ticks < 1 || !std::isfinite(width)) return ticks;
  const bool with_date = width > kDay;
  const auto most = static_cast<std::size_t>(max_ticks);
  for (const double step : kSecondSteps) {
    // Week steps count from the first Monday so ticks fall on Mondays. Day steps count from the
    // epoch, so they fall on UTC midnight.
    const double origin = step >= kWeek ? kFirstMonday : 0;
    // first and last are the first and last multiples of step inside the span. Example: span 10 to
    // 70 s with at most 5 ticks skips steps 1 to 10, which give 61, 31, 13 and 7 ticks, and takes
    // 15 s: ticks at 15, 30, 45 and 60.
    const double first = std::ceil((span.from - origin) / step);
    const double last = std::floor((span.to - origin) / step);
    if (last - first + 1 > static_cast<double>(most)) continue;
    for (double k = first; k <= last; ++k) {
      const double time = origin + k * step;
      ticks.push_back({time, Label(time, step, with_date)});
    }
    return ticks;
  }
  const int first_month = MonthOf(span.from);
  for (const int months : kMonthSteps) {
    ticks.clear();
    // Rounds the first month up to a multiple of the step. Example: 24265 with step 3 gives 24267
    // (April 2022), so quarters start in January, April, July and October.
    for (int month = (first_month + months - 1) / months * months;; month += months) {
      const double time = StartOfMonth(month);
      // Stops at the span's end, or once more than most ticks are gathered, so a step that is too
      // fine ends early.
      if (time > span.to || ticks.size() > most) break;
      if (time >= span.from) ticks.push_back({time, Label(time, kDay, true)});
    }
    if (ticks.size() <= most) break;
  }
  // When even the coarsest month step gives too many ticks, the list is cut to the first most.
  if (ticks.size() > most) ticks.resize(most);
  return ticks;
}

}  // namespace orvante::presentation
