/*
 * Checks PlotSession, which holds a plot set, the visible span and the loaded series. A read is
 * announced once through PendingRead and taken in through Loaded, and only the answer to the
 * latest request is kept. Lines, legends, axes and readouts are then served from what came back.
 * Answer builds a series with a sample every 10 s up to kNow, and its values from Value reveal
 * each sample's field and age. Following live appends frames, moves the view with them and starts
 * a new segment after a gap.
 */
#include "presentation/plot_session.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvante::presentation {
namespace {

// A fixed clock keeps presets and reads the same on every run.
constexpr double kNow = 1800000000;  // 2027-01-15 08:00:00 UTC

double Value(decoding::FieldIndex field, double time) {
  // The value is the field index plus the age in units of 1e5 s, so traces never overlap and fall
  // towards now: field 55 is 55.036 an hour before kNow.
  return field + (kNow - time) / 1e5;
}

// The archive's answer: a sample every 10 s up to now, of the values above.
PlotSeries Answer(const PlotReadRequest& request) {
  PlotSeries series;
  series.fields = request.fields;
  series.values.resize(request.fields.size());
  // Samples start at the first multiple of 10 at or after span.from and never pass kNow.
  for (double t = std::ceil(request.span.from / 10) * 10; t <= request.span.to && t <= kNow;
       t += 10) {
    series.times.push_back(t);
    for (std::size_t k = 0; k < request.fields.size(); ++k)
      series.values[k].push_back(Value(request.fields[k], t));
  }
  return series;
}

PlotSet PowerSet() {
  // 53 (V) and 52 (mA) share a graph; 53 again below with 55 (C).
  return {"Power",
          {{{{53, PlotTrace::Style::Lines}, {52, PlotTrace::Style::Lines}}},
           {{{53, PlotTrace::Style::Points}, {55, PlotTrace::Style::Lines}}}},
          RangePreset::LastHour};
}

TEST(PlotSession, ReadsOnceForEveryFieldAndDrawsWhatCameBack) {
  PlotSession session(PowerSet());
  session.ChoosePreset(RangePreset::LastHour, kNow, std::nullopt);
  EXPECT_EQ(session.visible(), (TimeSpan{kNow - 3600, kNow}));
  const auto request = session.PendingRead();
  ASSERT_TRUE(request.has_value());
  // All graphs' fields are read once each, in order of first appearance: 53, 52, 55.
  EXPECT_EQ(request->fields, (std::vector<decoding::FieldIndex>{53, 52, 55}));
  EXPECT_EQ(request->span, (TimeSpan{kNow - 3600, kNow}));
  // Once a request has been handed out, it is not repeated.
  EXPECT_FALSE(session.PendingRead().has_value()) << "asked already";
  session.Loaded(*request, Answer(*request));
  EXPECT_FALSE(session.PendingRead().has_value());

  // An hour at 10 s steps, both ends included, is 3600/10 + 1 = 361 samples, fewer than the 1500
  // columns.
  EXPECT_EQ(session.Line(0, 1, 1500).size(), 361u) << "every sample of the hour";
  const auto legend = session.Legend(1);
  ASSERT_EQ(legend.size(), 2u);
  EXPECT_EQ(legend[1].count, 361u);
  EXPECT_DOUBLE_EQ(legend[1].last, Value(55, kNow));
  // Values fall towards now, so the maximum is the oldest sample.
  EXPECT_DOUBLE_EQ(legend[1].max, Value(55, kNow - 3600));
  const ValueRange left = session.Axis(1, PlotAxis::Left), right = session.Axis(1, PlotAxis::Right);
  // Graph 1's left axis holds only 53, with values up to 53.036; 55 sits on the right.
  EXPECT_LT(left.high, 54);    // 53 alone
  EXPECT_GT(right.low, 54.5);  // 55 on the right
  // A fixed range replaces the fitted one.
  session.FixAxis(1, PlotAxis::Left, ValueRange{0, 100});
  EXPECT_EQ(session.Axis(1, PlotAxis::Left), (ValueRange{0, 100}));

  // kNow − 10 is 4 s from the cursor and kNow − 20 is 6 s away. The values are indexed by graph
  // and then by trace.
  const auto readout = session.ReadoutAt(kNow - 14);
  ASSERT_TRUE(readout.has_value());
  EXPECT_EQ(readout->time, kNow - 10);
  ASSERT_EQ(readout->values.size(), 2u);
  EXPECT_DOUBLE_EQ(readout->values[0][1], Value(52, kNow - 10));
  EXPECT_DOUBLE_EQ(readout->values[1][0], Value(53, kNow - 10));
}

TEST(PlotSession, ZoomNeedsNoReadPanningFarDoesAndOnlyTheLastAnswerCounts) {
  PlotSession session(PowerSet());
  session.ChoosePreset(RangePreset::LastHour, kNow, std::nullopt);
  const auto first = session.PendingRead();
  session.Loaded(*first, Answer(*first));

  // A zoom inside the loaded hour needs no read.
  session.Show(ZoomAround(session.visible(), kNow - 600, 0.1));
  EXPECT_FALSE(session.PendingRead().has_value());
  session.Show({kNow - 4000, kNow - 2000});
  const auto second = session.PendingRead();
  ASSERT_TRUE(second.has_value());
  // The 2000 s view reaches past the loaded hour, so the read adds 1000 s on each side.
  EXPECT_EQ(second->span, (TimeSpan{kNow - 5000, kNow - 1000})) << "panned: with room";
  session.Show({kNow - 20000, kNow - 19000});
  const auto third = session.PendingRead();
  ASSERT_TRUE(third.has_value());
  // The third request was already handed out, so the second answer is dropped and the visible span
  // stays empty.
  session.Loaded(*second, Answer(*second));  // too late: ignored
  EXPECT_EQ(session.Legend(0)[0].count, 0u);
  EXPECT_EQ(third->span, (TimeSpan{kNow - 20000, kNow - 19000})) << "elsewhere: just that";
  session.Loaded(*third, Answer(*third));
  // 1000 s at 10 s steps, both ends included, gives 101 samples.
  EXPECT_EQ(session.Legend(0)[0].count, 101u);
  session.Home();
  EXPECT_EQ(session.visible(), (TimeSpan{kNow - 3600, kNow}));
  // Home returns to the preset's hour, which is no longer loaded, so a read is due again.
  EXPECT_TRUE(session.PendingRead().has_value());
}

TEST(PlotSession, ANewFieldIsReadAndAThirdUnitIsRefused) {
  PlotSession session(PowerSet());
  session.ChoosePreset(RangePreset::LastHour, kNow, std::nullopt);
  const auto first = session.PendingRead();
  session.Loaded(*first, Answer(*first));
  EXPECT_FALSE(session.AddTrace(0, {54, PlotTrace::Style::Lines})) << "mW beside V and mA";
  // With two graphs, index 2 appends a new graph and index 3 is refused.
  EXPECT_FALSE(session.AddTrace(3, {54, PlotTrace::Style::Lines}));
  EXPECT_TRUE(session.AddTrace(2, {54, PlotTrace::Style::Lines}));
  EXPECT_EQ(session.set().graphs.size(), 3u);
  EXPECT_TRUE(session.Line(2, 0, 100).empty()) << "not read yet";
  const auto request = session.PendingRead();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->fields, (std::vector<decoding::FieldIndex>{53, 52, 55, 54}));
  session.Loaded(*request, Answer(*request));
  EXPECT_FALSE(session.Line(2, 0, 100).empty());
  // RemoveTrace takes a graph index and a trace index.
  session.RemoveTrace(0, 1);
  EXPECT_EQ(session.set().graphs[0].traces.size(), 1u);
}

TEST(PlotSession, FollowingLiveAddsFramesAndStartsANewSegmentAfterAGap) {
  PlotSession session(PowerSet());
  session.ChoosePreset(RangePreset::LastHour, kNow, std::nullopt);
  session.Follow(true, kNow);
  const auto request = session.PendingRead();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->span.to, kNow) << "nothing after now";
  session.Loaded(*request, Answer(*request));

  decoding::TelemetryRecord record;
  record.Values[53] = 99;
  // AddLive reports whether a redraw is due; 0.1 s later it is not.
  EXPECT_TRUE(session.AddLive(kNow + 5, record, kNow + 5));
  EXPECT_FALSE(session.AddLive(kNow + 5.1, record, kNow + 5.1)) << "a redraw just now";
  EXPECT_EQ(session.visible(), (TimeSpan{kNow + 5.1 - 3600, kNow + 5.1}));
  // 20 minutes without frames, then one: a gap.
  EXPECT_TRUE(session.AddLive(kNow + 1205, record, kNow + 1205));
  const auto line = session.Line(0, 0, 100000);
  ASSERT_GE(line.size(), 3u);
  EXPECT_EQ(line.back().time, kNow + 1205);
  EXPECT_TRUE(std::isnan(line[line.size() - 2].value));
  EXPECT_EQ(line[line.size() - 3].time, kNow + 5.1);

  // Showing a span explicitly stops following, after which live frames are not added.
  session.Show({kNow, kNow + 100});
  EXPECT_FALSE(session.following());
  EXPECT_FALSE(session.AddLive(kNow + 1206, record, kNow + 1206));
}

}  // namespace
}  // namespace orvante::presentation
