/*
 * Checks three things. Traces of a graph are placed on a left or right axis by their unit. A value
 * range is fitted to the visible finite samples. LiveFollow merges live frames into a series in
 * time order and paces redraws. GraphOf builds a graph of line traces from field indices, with the
 * units noted above it.
 */
#include "presentation/plot_axes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "presentation/plot_live.h"

namespace orvante::presentation {
namespace {

// Fields of the catalogue by unit: 52 mA, 53 V, 55 and 56 C, 54 mW.
PlotGraph GraphOf(std::initializer_list<decoding::FieldIndex> fields) {
  PlotGraph graph;
  for (const decoding::FieldIndex field : fields)
    graph.traces.push_back({field, PlotTrace::Style::Lines});
  return graph;
}

TEST(PlotAxes, ASecondUnitTakesTheRightAxisAndNoThirdJoins) {
  using enum PlotAxis;
  // The first unit (C) takes the left axis and V takes the right; field 56, also in C, joins the
  // left axis.
  EXPECT_EQ(TraceAxes(GraphOf({55, 53, 56})), (std::vector<PlotAxis>{Left, Right, Left}));
  EXPECT_TRUE(TraceAxes(GraphOf({})).empty());
  EXPECT_TRUE(CanAddTrace(GraphOf({}), 52));
  EXPECT_TRUE(CanAddTrace(GraphOf({55}), 53));
  EXPECT_TRUE(CanAddTrace(GraphOf({55, 53}), 56));
  // Two units are already in use, so a trace in mW has no axis to join.
  EXPECT_FALSE(CanAddTrace(GraphOf({55, 53}), 54));
  EXPECT_FALSE(CanAddTrace(GraphOf({}), 137));
  PlotGraph full;
  // A full graph refuses even a field whose unit it already shows, so the trace limit holds
  // regardless of unit.
  full.traces.assign(kMaxTracesPerGraph, {55, PlotTrace::Style::Lines});
  EXPECT_FALSE(CanAddTrace(full, 56));
}

TEST(PlotAxes, ScalesToTheVisibleDataNotFromZero) {
  PlotSeries series;
  series.fields = {55, 56};
  series.times = {0, 1, 2, 3, 4};
  series.values = {{500, 20.0, 20.5, 21.0, -500}, {20.2, NAN, INFINITY, 20.4, 20.6}};
  const std::size_t both[] = {0, 1}, second[] = {1};
  // At times 1 to 3 the finite values are 20.0, 20.5, 21.0 and 20.4; NaN and infinity are skipped,
  // and ±500 lie outside. The spread 20.0..21.0 gains 5% of its width on each side, giving
  // 19.95..21.05.
  const ValueRange range = AutoValueRange(series, both, {1, 3});
  EXPECT_DOUBLE_EQ(range.low, 19.95);
  EXPECT_DOUBLE_EQ(range.high, 21.05);
  EXPECT_EQ(AutoValueRange(series, second, {1, 2}), (ValueRange{}));  // no finite value
  // A single value, 20.4, has no spread; the range then widens by 1 on each side, giving
  // 19.4..21.4.
  EXPECT_EQ(AutoValueRange(series, second, {3, 3}), (ValueRange{19.4, 21.4}));
}

TEST(PlotLive, FramesJoinInTimeOrderAndRedrawsStayFew) {
  PlotSeries series;
  series.fields = {2, 3};
  series.values.resize(2);
  // 3600 is the span followed in seconds: Span(5000) gives {1400, 5000}.
  LiveFollow follow(3600);
  decoding::TelemetryRecord record;
  const auto add = [&](double time, double value) {
    record.Values[2] = value;
    record.Values[3] = -value;
    follow.Add(series, time, record);
  };
  EXPECT_FALSE(follow.RedrawDue(100)) << "nothing new";
  add(100, 1);
  add(102, 3);
  // A late frame is inserted in its place in time, and both value rows move with it.
  add(101, 2);  // late
  EXPECT_EQ(series.times, (std::vector<double>{100, 101, 102}));
  EXPECT_EQ(series.values[0], (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(series.values[1], (std::vector<double>{-1, -2, -3}));
  EXPECT_TRUE(follow.RedrawDue(102.0));
  add(102.1, 4);
  // Only 0.2 s have passed since the redraw at 102.0; a quarter second is needed.
  EXPECT_FALSE(follow.RedrawDue(102.2)) << "a quarter second after the last redraw";
  EXPECT_TRUE(follow.RedrawDue(102.25));
  EXPECT_FALSE(follow.RedrawDue(103)) << "nothing new since";
  EXPECT_EQ(follow.Span(5000), (TimeSpan{1400, 5000}));

  // Following on for hours keeps about two spans of samples.
  for (int k = 1; k <= 20000; ++k)
    add(102.1 + k, k);
  EXPECT_LE(series.size(), 2u * 2 * 3600);
  EXPECT_GE(series.size(), 2u * 3600);
  EXPECT_EQ(series.values[1].size(), series.size());
  EXPECT_EQ(series.times.back(), 20102.1);
  EXPECT_EQ(series.values[0].back(), 20000);
}

}  // namespace
}  // namespace orvante::presentation
