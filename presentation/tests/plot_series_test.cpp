/*
 * Checks UTC stamps of the form "YYYY-MM-DD hh:mm:ss.mmm" read as seconds since 1970 and written
 * back, and the gap threshold and segment starts that split passes. It also checks building a
 * time-ordered series from a frame history, and finding the index range of samples visible in a
 * span.
 */
#include "presentation/plot_series.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvante::presentation {
namespace {

TEST(PlotStamps, SecondsOfKeptStampsAndBack) {
  struct Case {
    const char* stamp;
    double seconds;
  };
  // The cases cover the epoch, a leap day, a time before 1970 (negative seconds) and 2147483648 s,
  // which needs more than 32 bits.
  const Case cases[] = {
      {"1970-01-01 00:00:00.000", 0},
      {"2022-02-14 00:00:01.000", 1644796801},
      {"2022-02-14 00:00:01.999", 1644796801.999},
      {"2000-02-29 23:59:59.001", 951868799.001},
      {"1969-12-31 23:59:59.500", -0.5},
      {"2038-01-19 03:14:08.000", 2147483648},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamp);
    const auto seconds = StampSeconds(c.stamp);
    ASSERT_TRUE(seconds.has_value());
    EXPECT_DOUBLE_EQ(*seconds, c.seconds);
    EXPECT_EQ(StampText(*seconds), c.stamp);
  }
  // The milliseconds may be left out; they then count as .000.
  EXPECT_EQ(StampSeconds("2022-02-14 00:00:01"), StampSeconds("2022-02-14 00:00:01.000"));
}

TEST(PlotStamps, EveryMillisecondOfADayComesBack) {
  const double day = *StampSeconds("2026-12-13 00:00:00.000");
  // Steps of 997 ms visit about 86700 times across the day; each text must read back to exactly
  // the same double.
  for (int milli = 0; milli < 86400000; milli += 997) {
    const double seconds = day + milli / 1000.0;
    ASSERT_EQ(StampSeconds(StampText(seconds)), seconds) << milli;
  }
}

TEST(PlotStamps, OtherTextsHaveNoTime) {
  // Each text is refused: empty, date only, a 'T' separator, 30 February, month 13, hour 24, two
  // millisecond digits, a comma, or a letter in the date.
  for (const char* text : {"", "2022-02-14", "2022-02-14T00:00:01.000", "2022-02-30 00:00:00.000",
                           "2022-13-01 00:00:00", "2022-02-14 24:00:00", "2022-02-14 00:00:01.00",
                           "2022-02-14 00:00:01,000", "2022-0a-14 00:00:01"}) {
    EXPECT_FALSE(StampSeconds(text).has_value()) << text;
  }
}

TEST(PlotStamps, AReaderOfManyStampsGivesWhatEachGivesAlone) {
  StampReader reader;
  for (const char* stamp :
       {"2022-02-14 23:59:59.999", "2022-02-14 00:00:00.000", "2022-02-15 00:00:00.001", "",
        "2022-02-15 07:30:12.345", "2022-02-15 07:30:12", "2022-02-15 25:30:12.345",
        "2022-02-15 07:30:12.3x5", "2022-02-15 07:30:12,345", "2022-02-30 07:30:12.345",
        "2022-02-15 07:30:60.000", "1969-12-31 23:59:59.999", "1969-12-31 00:00:00.000"}) {
    // One reader is reused across repeated days, invalid texts and times before 1970, and must
    // never differ from a fresh StampSeconds.
    EXPECT_EQ(reader.Seconds(stamp), StampSeconds(stamp)) << stamp;
  }
}

TEST(PlotGaps, TenMedianSpacingsAndAtLeastAMinute) {
  // With fewer than two times there is no spacing, so the one-minute floor applies.
  EXPECT_EQ(GapThreshold(std::vector<double>{}), 60);
  EXPECT_EQ(GapThreshold(std::vector<double>{5}), 60);
  // Spacing 2 s: ten spacings are 20 s, under the minute.
  EXPECT_EQ(GapThreshold(std::vector<double>{0, 2, 4, 6, 8, 500, 502}), 60);
  // Spacing 30 s, one long outage: the median ignores it.
  EXPECT_EQ(GapThreshold(std::vector<double>{0, 30, 60, 90, 20000, 20030, 20060}), 300);
}

TEST(PlotGaps, EachPassIsItsOwnSegment) {
  // Passes sampled every 2 s; an outage of 17 s inside the first pass is not a gap, the
  // 61 s between passes is, 60 s exactly is not.
  std::vector<double> times;
  for (double t = 0; t <= 100; t += 2)
    times.push_back(t);
  times.push_back(117);  // 17 s after 100
  times.push_back(178);  // 61 s later: the second pass
  times.push_back(180);
  times.push_back(240);  // 60 s later: the same pass
  times.push_back(10000);
  const double threshold = GapThreshold(times);
  EXPECT_EQ(threshold, 60);
  // Times 0..100 fill indices 0..50, and 117 is index 51. 178 comes 61 s later and starts index
  // 52, while 240, exactly 60 s after 180, stays in that segment. 10000 starts index 55, so a gap
  // must exceed the threshold.
  EXPECT_EQ(SegmentStarts(times, threshold), (std::vector<std::size_t>{0, 52, 55}));
  EXPECT_TRUE(SegmentStarts(std::vector<double>{}, threshold).empty());
}

TEST(PlotSeriesRange, AHistoryWithoutArchiveIsPlottedInTimeOrder) {
  decoding::FrameHistory history;
  const auto add = [&](const char* stamp, double value) {
    decoding::TelemetryRecord* record = history.AppendRecord();
    record->RxTimestamp = stamp;
    record->Values[53] = value;
    record->Values[2] = -value;
  };
  // SeriesOfHistory accepts a stamp with a " UTC" suffix and one without milliseconds; a record
  // with no stamp and one after the span are left out.
  add("2022-02-14 10:00:05.000", 5);        // live
  add("2022-02-14 10:00:01.500 UTC", 1.5);  // a capture file imported later
  add("2022-02-14 10:00:03", 3);            // a SatNOGS export
  add("", 99);                              // unknown time
  add("2022-02-14 10:00:09.000", 9);        // after the span
  const decoding::FieldIndex fields[] = {2, 53};
  const double from = *StampSeconds("2022-02-14 10:00:00.000");
  const PlotSeries series = SeriesOfHistory(history, fields, {from, from + 8});
  EXPECT_EQ(series.fields, (std::vector<decoding::FieldIndex>{2, 53}));
  // The samples come out sorted by time, and values[k] follows fields[k] as they were passed.
  EXPECT_EQ(series.times, (std::vector<double>{from + 1.5, from + 3, from + 5}));
  EXPECT_EQ(series.values[1], (std::vector<double>{1.5, 3, 5}));
  EXPECT_EQ(series.values[0], (std::vector<double>{-1.5, -3, -5}));
}

TEST(PlotSeriesRange, VisibleSamplesIncludeBothEnds) {
  const std::vector<double> times{1, 2, 2, 3, 5, 8};
  struct Case {
    TimeSpan span;
    std::size_t first, last;
  };
  // first is the first index whose time is at or after from, and last is one past the last index
  // at or before to. For {2, 5} that gives 1 and 5, since time 5 is included; an empty match gives
  // first == last.
  const Case cases[] = {
      {{2, 5}, 1, 5}, {{0, 0.5}, 0, 0}, {{9, 10}, 6, 6}, {{4, 4}, 4, 4}, {{0, 100}, 0, 6},
  };
  for (const Case& c : cases) {
    const IndexRange range = VisibleSamples(times, c.span);
    EXPECT_EQ(range.first, c.first) << c.span.from;
    EXPECT_EQ(range.last, c.last) << c.span.from;
  }
}

}  // namespace
}  // namespace orvante::presentation
