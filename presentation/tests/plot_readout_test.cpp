/*
 * Checks what the plot shows beyond the line itself: the nearest visible sample under the cursor,
 * legend statistics over the visible span and their texts, range presets that end at the clock's
 * now, and a CSV export of the visible receptions.
 */
#include "presentation/plot_readout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "presentation/plot_csv.h"
#include "presentation/plot_range.h"

namespace orvante::presentation {
namespace {

TEST(PlotReadout, NearestSampleOfTheVisibleSpan) {
  const std::vector<double> times{10, 20, 30, 40, 100};
  struct Case {
    TimeSpan visible;
    double cursor;
    std::optional<std::size_t> sample;
  };
  // Cursor 25 is 5 from both 20 and 30, so it takes index 1. In 15..45, sample 100 is hidden, so
  // cursor 90 gets 40 (index 3), and cursor 11 gets 20 (index 1), since 10 is hidden. The span
  // 50..90 holds no sample.
  const Case cases[] = {
      {{0, 200}, 24, 1}, {{0, 200}, 26, 2},
      {{0, 200}, 25, 1},  // a tie takes the earlier
      {{0, 200}, 5, 0},  {{0, 200}, 150, 4},
      {{0, 200}, 30, 2}, {{15, 45}, 90, 3},  // 100 is nearer but not visible
      {{15, 45}, 11, 1}, {{50, 90}, 60, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestSample(times, c.visible, c.cursor), c.sample)
        << c.visible.from << " " << c.cursor;
  }
}

TEST(PlotLegend, LastMinMaxMeanOfTheVisibleSpan) {
  const std::vector<double> times{0, 1, 2, 3, 4, 5};
  const std::vector<double> values{100, 20.5, NAN, 20.0, 21.0, -100};
  // Times 1 to 4 hold 20.5, NaN, 20.0 and 21.0. With NaN skipped, the count is 3, the last value
  // is 21.0 and the mean is 61.5/3 = 20.5; the ±100 values lie outside.
  const TraceStatistics visible = VisibleStatistics(times, values, {1, 4});
  EXPECT_EQ(visible.count, 3u);
  EXPECT_EQ(visible.last, 21.0);
  EXPECT_EQ(visible.min, 20.0);
  EXPECT_EQ(visible.max, 21.0);
  EXPECT_DOUBLE_EQ(visible.mean, 20.5);

  const TraceStatistics all = VisibleStatistics(times, values, {0, 5});
  EXPECT_EQ(all.last, -100);
  EXPECT_EQ(all.min, -100);
  EXPECT_EQ(all.max, 100);
  // 100 + 20.5 + 20 + 21 − 100 = 61.5, divided by the five finite values.
  EXPECT_DOUBLE_EQ(all.mean, 61.5 / 5);

  // The only sample at time 2 is NaN, so there is nothing to count, and every statistic is NaN.
  const TraceStatistics none = VisibleStatistics(times, values, {2, 2});
  EXPECT_EQ(none.count, 0u);
  EXPECT_TRUE(std::isnan(none.last) && std::isnan(none.min) && std::isnan(none.mean));
  EXPECT_EQ(LegendValueText(none.mean), "-");
  EXPECT_EQ(LegendValueText(visible.mean), "20.5");
  EXPECT_EQ(LegendMeanText(none.mean), "-");
  // The mean is written with six significant digits: 62/3 gives 20.6667, and −1234567.891 gives
  // −1234570.
  EXPECT_EQ(LegendMeanText(61.5 / 3), "20.5");
  EXPECT_EQ(LegendMeanText(62.0 / 3), "20.6667");
  EXPECT_EQ(LegendMeanText(-1234567.891), "-1234570");
}

TEST(PlotRange, PresetsEndAtTheClocksNow) {
  const double now = *StampSeconds("2026-12-13 23:40:00.000");
  // The archive stops 30 s before now, yet every preset still ends at now; only Everything takes
  // its start from the archive.
  const TimeSpan kept{*StampSeconds("2026-11-01 10:00:00.000"), now - 30};
  struct Case {
    RangePreset preset;
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      {RangePreset::LastHour, "2026-12-13 22:40:00.000", "2026-12-13 23:40:00.000"},
      {RangePreset::Last6Hours, "2026-12-13 17:40:00.000", "2026-12-13 23:40:00.000"},
      {RangePreset::LastDay, "2026-12-12 23:40:00.000", "2026-12-13 23:40:00.000"},
      {RangePreset::LastWeek, "2026-12-06 23:40:00.000", "2026-12-13 23:40:00.000"},
      {RangePreset::Last30Days, "2026-11-13 23:40:00.000", "2026-12-13 23:40:00.000"},
      {RangePreset::Everything, "2026-11-01 10:00:00.000", "2026-12-13 23:40:00.000"},
  };
  for (const Case& c : cases) {
    const TimeSpan span = PresetSpan(c.preset, now, kept);
    EXPECT_EQ(StampText(span.from), c.from) << RangePresetText(c.preset);
    EXPECT_EQ(StampText(span.to), c.to) << RangePresetText(c.preset);
    // Each preset's key must lead back to the same preset.
    EXPECT_EQ(RangePresetOfKey(RangePresetKey(c.preset)), c.preset);
  }
  // An empty archive: everything is the last hour.
  EXPECT_EQ(PresetSpan(RangePreset::Everything, now, std::nullopt),
            PresetSpan(RangePreset::LastHour, now, std::nullopt));
  EXPECT_FALSE(RangePresetOfKey("2d").has_value());
}

TEST(PlotCsv, OneLinePerVisibleReceptionWithCaptionsAndUnits) {
  PlotSeries series;
  series.fields = {53, 2};
  series.times = {*StampSeconds("2022-02-14 00:00:01.000"),
                  *StampSeconds("2022-02-14 00:00:02.250"),
                  *StampSeconds("2022-02-14 00:00:03.000")};
  series.values = {{7.2, 7.25, 1e-5}, {3, 4, 0.1 + 0.2}};
  // The span includes both ends, so the second and third receptions are written and the first is
  // not.
  const std::string csv = PlotCsvContent(series, {series.times[1], series.times[2]});
  const std::string header = PlotCsvHeaderLine(series.fields);
  ASSERT_EQ(header.substr(0, 5), "time;");
  EXPECT_NE(header.find(" (V);"), std::string::npos) << header;
  // Each line holds the stamp and then each field's value in general number text, every field
  // followed by ';', and ends with CRLF: 1e-5 becomes "1E-05" and 0.1+0.2 becomes "0.3".
  EXPECT_EQ(csv, header +
                     "2022-02-14 00:00:02.250;7.25;4;\r\n"
                     "2022-02-14 00:00:03.000;1E-05;0.3;\r\n");
}

}  // namespace
}  // namespace orvante::presentation
