/*
 * Checks EnvelopePoints, which reduces a long series to a few points per screen column while
 * keeping each column's lowest and highest sample. It is given segment starts from SegmentStarts
 * and GapThreshold, so separate passes are never joined; in the output, a NaN point separates one
 * segment from the next. Segments splits the output back at those NaN points, so the tests can
 * check each pass on its own.
 */
#include "presentation/plot_envelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace orvante::presentation {
namespace {

// Segments of the drawn line: the runs of points between NaN points.
std::vector<std::vector<PlotPoint>> Segments(const std::vector<PlotPoint>& points) {
  // The list starts with one empty segment, so n NaN points give n + 1 segments; a NaN at either
  // end would show up as an empty segment.
  std::vector<std::vector<PlotPoint>> segments(1);
  for (const PlotPoint& point : points) {
    if (std::isnan(point.value)) {
      segments.emplace_back();
    } else {
      segments.back().push_back(point);
    }
  }
  return segments;
}

TEST(PlotEnvelope, ASingleSpikeAmongAMillionSamplesSurvives) {
  constexpr std::size_t kSamples = 1000000;
  std::vector<double> times(kSamples), values(kSamples);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> noise(20.0, 21.0);
  for (std::size_t k = 0; k < kSamples; ++k) {
    // Samples are 0.3 s apart with no gap, so the whole series forms one segment.
    times[k] = 1.6e9 + static_cast<double>(k) * 0.3;
    values[k] = noise(random);
  }
  // The two spikes must come out with their exact values and their own times, not be averaged
  // away.
  values[654321] = 95.5;
  values[123457] = -40.25;
  const std::vector<std::size_t> starts = SegmentStarts(times, GapThreshold(times));
  const TimeSpan span{times.front(), times.back()};
  const auto points = EnvelopePoints(times, values, starts, span, 1500);
  // At most four points per column are drawn, over 1500 columns.
  EXPECT_LE(points.size(), 4u * 1500);
  const auto [low, high] =
      std::minmax_element(points.begin(), points.end(),
                          [](const PlotPoint& a, const PlotPoint& b) { return a.value < b.value; });
  EXPECT_EQ(high->value, 95.5);
  EXPECT_EQ(high->time, times[654321]);
  EXPECT_EQ(low->value, -40.25);
  EXPECT_EQ(low->time, times[123457]);
  EXPECT_TRUE(std::is_sorted(points.begin(), points.end(),
                             [](auto& a, auto& b) { return a.time < b.time; }));
}

TEST(PlotEnvelope, EachColumnKeepsItsLowestAndHighestSample) {
  std::vector<double> times(20000), values(20000);
  std::mt19937 random(11);
  std::normal_distribution<double> noise(0, 1);
  for (std::size_t k = 0; k < times.size(); ++k) {
    times[k] = static_cast<double>(k);
    values[k] = noise(random);
  }
  const std::vector<std::size_t> starts{0};
  // The span 0..19999 in 100 columns gives each column 200 whole seconds, so column k holds the
  // samples at times 200k to 200k+199.
  const int columns = 100;  // 200 samples each
  const auto points = EnvelopePoints(times, values, starts, {0, 19999}, columns);
  for (int column = 0; column < columns; ++column) {
    const auto from = values.begin() + column * 200, to = from + 200;
    double low = INFINITY, high = -INFINITY;
    for (const PlotPoint& point : points) {
      if (point.time >= column * 200 && point.time < (column + 1) * 200) {
        low = std::min(low, point.value);
        high = std::max(high, point.value);
      }
    }
    // The match is exact because the envelope keeps real samples, not averages.
    EXPECT_EQ(low, *std::min_element(from, to)) << column;
    EXPECT_EQ(high, *std::max_element(from, to)) << column;
  }
}

TEST(PlotEnvelope, NoLineJoinsTwoPasses) {
  // Three passes of 3000 samples 0.5 s apart, 90 minutes apart, drawn into 200 columns:
  // the column where a pass ends and the next begins keeps both apart.
  std::vector<double> times, values;
  for (int pass = 0; pass < 3; ++pass) {
    for (int k = 0; k < 3000; ++k) {
      // Passes begin 5400 s (90 minutes) apart, and each lasts 2999 × 0.5 = 1499.5 s.
      times.push_back(pass * 5400.0 + k * 0.5);
      values.push_back(pass * 10.0 + (k % 7));
    }
  }
  const auto starts = SegmentStarts(times, GapThreshold(times));
  // The gaps between passes split the samples at indices 3000 and 6000.
  ASSERT_EQ(starts, (std::vector<std::size_t>{0, 3000, 6000}));
  // Column counts range from fewer than the number of passes to more than the number of samples.
  for (const int columns : {200, 7, 1, 100000}) {
    SCOPED_TRACE(columns);
    const auto segments =
        Segments(EnvelopePoints(times, values, starts, {0, times.back()}, columns));
    // Exactly three segments means exactly two NaN separators: none at either end and none inside
    // a pass.
    ASSERT_EQ(segments.size(), 3u);
    for (int pass = 0; pass < 3; ++pass) {
      const auto& segment = segments[static_cast<std::size_t>(pass)];
      ASSERT_FALSE(segment.empty());
      EXPECT_EQ(segment.front().time, pass * 5400.0);
      EXPECT_EQ(segment.back().time, pass * 5400.0 + 1499.5);
      for (const PlotPoint& point : segment) {
        EXPECT_GE(point.value, pass * 10.0);
        EXPECT_LE(point.value, pass * 10.0 + 6);
      }
    }
  }
}

TEST(PlotEnvelope, FewSamplesAreDrawnAsTheyAreWithTheNeighboursOutside) {
  const std::vector<double> times{0, 10, 20, 30, 40, 50};
  const std::vector<double> values{1, 2, NAN, 4, 5, 6};
  const std::vector<std::size_t> starts{0};
  // Six samples in 800 columns are drawn as they are. The span 15..35 holds only 20, which is NaN,
  // and 30; the neighbours 10 and 40 are added on either side.
  const auto points = EnvelopePoints(times, values, starts, {15, 35}, 800);
  // 10 and 40 lie outside the span and carry the line to its edges; NaN is not drawn.
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0].time, 10);
  EXPECT_EQ(points[1].time, 30);
  EXPECT_EQ(points[2].time, 40);
  // A span between two samples still shows the line crossing it.
  EXPECT_EQ(EnvelopePoints(times, values, starts, {41, 49}, 800).size(), 2u);
  EXPECT_TRUE(EnvelopePoints({}, {}, {}, {0, 1}, 800).empty());
  EXPECT_TRUE(EnvelopePoints(times, values, starts, {0, 50}, 0).empty());
}

}  // namespace
}  // namespace orvante::presentation
