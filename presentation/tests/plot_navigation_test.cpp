/*
 * Checks navigation along the time axis. Zooming keeps an anchor fixed, panning moves the span by
 * dragged pixels or by keys, and a read is requested only when the view leaves the loaded span.
 * Ticks are placed at round UTC times, with labels that show the date once the span exceeds a day.
 * At turns a stamp into seconds and Labels collects the tick texts.
 */
#include "presentation/plot_navigation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvante::presentation {
namespace {

double At(const char* stamp) {
  return *StampSeconds(stamp);
}

std::vector<std::string> Labels(const std::vector<TimeTick>& ticks) {
  std::vector<std::string> labels;
  for (const TimeTick& tick : ticks)
    labels.push_back(tick.label);
  return labels;
}

TEST(PlotZoom, TheAnchorStaysWhereItIs) {
  const TimeSpan span{1000, 2000};
  // The anchor 1250 lies a quarter of the way into 1000..2000. At factor 0.5 the width is 500, so
  // from = 1250 − 0.25 × 500 = 1125 and to = 1625.
  const TimeSpan zoomed = ZoomAround(span, 1250, 0.5);
  EXPECT_EQ(zoomed, (TimeSpan{1125, 1625}));
  // A quarter of the way in before, a quarter after.
  EXPECT_EQ(ZoomAround(zoomed, 1250, 2), span);
  // One wheel step scales the span by 0.8; a negative step count uses the reciprocal power: −2
  // gives 1/0.64.
  EXPECT_DOUBLE_EQ(WheelZoomFactor(1), 0.8);
  EXPECT_DOUBLE_EQ(WheelZoomFactor(-2), 1 / 0.64);
  // No narrower than a second, no wider than two centuries.
  const TimeSpan narrow = ZoomAround(span, 1500, 1e-9);
  EXPECT_DOUBLE_EQ(narrow.to - narrow.from, kNarrowestSpan);
  // The anchor 1500 sits at the middle of the span, so the narrowest span is centred on it.
  EXPECT_DOUBLE_EQ(narrow.from, 1499.5);
  const TimeSpan wide = ZoomAround(span, 1500, 1e30);
  EXPECT_DOUBLE_EQ(wide.to - wide.from, kWidestSpan);
  // A factor of zero or NaN leaves the span unchanged.
  EXPECT_EQ(ZoomAround(span, 1500, 0), span);
  EXPECT_EQ(ZoomAround(span, 1500, NAN), span);
}

TEST(PlotZoom, DragsAndKeysMoveTheSpan) {
  const TimeSpan span{0, 600};
  // Dragging 150 of 1500 pixels to the right shows a tenth of the span earlier.
  EXPECT_EQ(PanByPixels(span, 150, 1500), (TimeSpan{-60, 540}));
  EXPECT_EQ(PanByPixels(span, -150, 1500), (TimeSpan{60, 660}));
  // A zero pixel width leaves the span unchanged.
  EXPECT_EQ(PanByPixels(span, 150, 0), span);
  EXPECT_EQ(SpanAfterKey(span, PlotKey::Earlier), (TimeSpan{-60, 540}));
  EXPECT_EQ(SpanAfterKey(span, PlotKey::Later), (TimeSpan{60, 660}));
  // ZoomIn halves the width about the centre (300 s around 300), and ZoomOut doubles it (1200 s
  // around 300).
  EXPECT_EQ(SpanAfterKey(span, PlotKey::ZoomIn), (TimeSpan{150, 450}));
  EXPECT_EQ(SpanAfterKey(span, PlotKey::ZoomOut), (TimeSpan{-300, 900}));
}

TEST(PlotZoom, ReadsOnlyWhenTheViewLeavesWhatIsLoaded) {
  const TimeSpan loaded{0, 1000};
  EXPECT_FALSE(SpanToRead(loaded, {100, 200}).has_value());
  EXPECT_FALSE(SpanToRead(loaded, {0, 1000}).has_value());
  // In both cases the read is the view widened by half its own width on each side: a 200-wide view
  // gains 100 each side, and an 1100-wide view gains 550.
  EXPECT_EQ(SpanToRead(loaded, {900, 1100}), (TimeSpan{800, 1200}));
  EXPECT_EQ(SpanToRead(loaded, {-50, 1050}), (TimeSpan{-600, 1600}));
}

TEST(PlotTimeAxis, TicksAtRoundUtcTimesWithTheDateBeyondADay) {
  struct Case {
    const char* from;
    const char* to;
    int max_ticks;
    std::vector<std::string> labels;
  };
  // Each case gives the span, the largest tick count allowed, and the labels expected. From 01:00
  // to 23:00 with at most 8 ticks, the step is 3 hours. Beyond a day, midnight ticks show only the
  // date and other ticks show the date and time.
  const std::vector<Case> cases = {
      {"2026-12-13 10:00:07.500",
       "2026-12-13 10:00:12.000",
       10,
       {"10:00:08", "10:00:09", "10:00:10", "10:00:11", "10:00:12"}},
      {"2026-12-13 10:00:00.000",
       "2026-12-13 11:00:00.000",
       7,
       {"10:00", "10:10", "10:20", "10:30", "10:40", "10:50", "11:00"}},
      {"2026-12-13 01:00:00.000",
       "2026-12-13 23:00:00.000",
       8,
       {"03:00", "06:00", "09:00", "12:00", "15:00", "18:00", "21:00"}},
      {"2026-12-12 18:00:00.000",
       "2026-12-14 06:00:00.000",
       6,
       {"2026-12-13", "2026-12-13 12:00", "2026-12-14"}},
      // Weeks begin on Mondays; 7 December 2026 is one.
      {"2026-11-20 00:00:00.000",
       "2026-12-31 00:00:00.000",
       8,
       {"2026-11-23", "2026-11-30", "2026-12-07", "2026-12-14", "2026-12-21", "2026-12-28"}},
      {"2026-01-15 00:00:00.000",
       "2026-12-31 00:00:00.000",
       6,
       {"2026-03-01", "2026-05-01", "2026-07-01", "2026-09-01", "2026-11-01"}},
      {"2001-06-01 00:00:00.000",
       "2026-06-01 00:00:00.000",
       6,
       {"2005-01-01", "2010-01-01", "2015-01-01", "2020-01-01", "2025-01-01"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    const auto ticks = TimeTicks({At(c.from), At(c.to)}, c.max_ticks);
    EXPECT_EQ(Labels(ticks), c.labels);
    EXPECT_LE(ticks.size(), static_cast<std::size_t>(c.max_ticks));
  }
  // Asking for zero ticks gives none.
  EXPECT_TRUE(TimeTicks({0, 100}, 0).empty());
}

}  // namespace
}  // namespace orvante::presentation
