#include "archive/plot_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "archive/tests/archive_fixture.h"
#include "decoding/beacon_decoder.h"

namespace orvante::archive {
namespace {

double Seconds(int n) {
  return *presentation::StampSeconds(Stamp(n));
}

class PlotReader : public testing::Test {
 protected:
  void SetUp() override {
    ArchiveWriter writer(archive_, 100);
    // Beacons 1 to 40 a second apart, and once more 60 to 80, live and imported; a short
    // frame at 30 s and one of unknown time.
    for (int n = 1; n <= 40; ++n)
      writer.Add(Beacon(n), Stamp(n), Road::Live, "s:1");
    for (int n = 60; n <= 80; ++n)
      writer.Add(Beacon(n), Stamp(n) + " UTC", Road::KissImport, "f.kss");
    const std::uint8_t short_frame[] = {1, 2, 3};
    writer.Add(short_frame, Stamp(30), Road::Live, "s:1");
    writer.Add(Beacon(99), "", Road::Live, "s:1");
  }

  ArchiveFolder folder_;
  Archive archive_{folder_ / "a.sqlite"};
};

TEST_F(PlotReader, DecodesTheFieldsOfEveryReceptionInTheSpan) {
  const std::vector<decoding::FieldIndex> fields{53, 0, 134, 44};
  const presentation::TimeSpan span{Seconds(30), Seconds(65)};
  const presentation::PlotSeries series = ReadPlotSeries(archive_, fields, span);
  EXPECT_EQ(series.fields, fields);
  ASSERT_EQ(series.size(), 11u + 6u);
  ASSERT_EQ(series.values.size(), 4u);
  EXPECT_EQ(NotDecodableInSpan(archive_, span), 1);
  EXPECT_EQ(NotDecodableInSpan(archive_, {Seconds(31), Seconds(65)}), 0);
  std::vector<int> beacons;
  for (int n = 30; n <= 40; ++n)
    beacons.push_back(n);
  for (int n = 60; n <= 65; ++n)
    beacons.push_back(n);
  decoding::FrameBuffer frame;
  decoding::TelemetryRecord record;
  for (std::size_t k = 0; k < beacons.size(); ++k) {
    EXPECT_EQ(series.times[k], Seconds(beacons[k]));
    frame.StoreRun(Beacon(beacons[k]), 1);
    decoding::DecodeValues(frame, record);
    for (std::size_t trace = 0; trace < fields.size(); ++trace) {
      const double value = record.Values[static_cast<std::size_t>(fields[trace])];
      const double read_value = series.values[trace][k];
      EXPECT_TRUE(read_value == value || (std::isnan(value) && std::isnan(read_value)))
          << "beacon " << beacons[k] << " field " << fields[trace];
    }
  }
}

TEST_F(PlotReader, SpansIncludeBothEndsToTheMillisecond) {
  const decoding::FieldIndex field = 2;
  const auto count = [&](double from, double to) {
    return ReadPlotSeries(archive_, {&field, 1}, {from, to}).size();
  };
  EXPECT_EQ(count(Seconds(10), Seconds(10)), 1u);
  EXPECT_EQ(count(Seconds(10) + 0.0004, Seconds(11) - 0.0004), 0u);
  EXPECT_EQ(count(Seconds(10) - 0.0006, Seconds(12) + 0.0009), 3u);
  EXPECT_EQ(count(Seconds(12), Seconds(10)), 0u);
  // Unbounded: every reception of known time.
  EXPECT_EQ(count(-INFINITY, INFINITY), 61u);
  EXPECT_EQ(TimeRangeOfSpan({-INFINITY, INFINITY}).from, "0");
  EXPECT_EQ(TimeRangeOfSpan({-INFINITY, INFINITY}).to, "~");
  EXPECT_EQ(TimeRangeOfSpan({Seconds(10), Seconds(12) + 0.0004}).to, "2022-02-14 00:00:12.001");
}

TEST_F(PlotReader, AClickedSampleShowsItsWholeRecord) {
  const auto records = ReadRecordsAt(archive_, Seconds(30));
  ASSERT_EQ(records.size(), 1u) << "the short frame at that time is not a record";
  decoding::FrameHistory history;
  decoding::FrameBuffer frame;
  frame.StoreRun(Beacon(30), 1);
  decoding::DecodeBeacon(frame, Stamp(30), history);
  const decoding::TelemetryRecord& expected = history.RecordAt(1);
  EXPECT_EQ(records[0].RxTimestamp, "2022-02-14 00:00:30.000");
  EXPECT_EQ(records[0].ObcTimestamp, expected.ObcTimestamp);
  for (std::size_t field = 0; field < expected.Values.size(); ++field) {
    EXPECT_TRUE(records[0].Values[field] == expected.Values[field] ||
                (std::isnan(records[0].Values[field]) && std::isnan(expected.Values[field])))
        << field;
  }
  EXPECT_TRUE(ReadRecordsAt(archive_, Seconds(30) + 0.5).empty());
  EXPECT_EQ(ReceptionSourcesAt(archive_, Seconds(30)), std::vector<std::string>{"live from s:1"});
  EXPECT_EQ(ReceptionSourcesAt(archive_, Seconds(70)), std::vector<std::string>{"KISS file f.kss"});
}

TEST_F(PlotReader, KnowsTheSpanOfItsDecodableFrames) {
  const auto span = DecodableSpan(archive_);
  ASSERT_TRUE(span.has_value());
  EXPECT_EQ(span->from, Seconds(1));
  EXPECT_EQ(span->to, Seconds(80));
  ArchiveFolder empty_folder;
  Archive empty(empty_folder / "e.sqlite");
  EXPECT_FALSE(DecodableSpan(empty).has_value());
}

}  // namespace
}  // namespace orvante::archive
