/*
 * Tests the plot reader, which turns the decodable receptions in a time span into one series of
 * times and one series of values per chosen field, and its helpers for records, sources and spans.
 * A fixture fills a fresh archive with live and imported beacons, a short frame and one of unknown
 * time. Tests compare ReadPlotSeries with decoding each frame through the beacon decoder, bit for
 * bit and in reception order. They check that a read sees one moment of the archive, even inside
 * the caller's transaction or while another connection writes, that spans include both ends to the
 * millisecond, and what a clicked sample shows.
 */
#include "archive/plot_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numeric>
#include <thread>
#include <vector>

#include "archive/tests/archive_fixture.h"
#include "decoding/beacon_decoder.h"

namespace orvante::archive {
namespace {

// Seconds of Stamp(n) as StampSeconds parses it; the dereference relies on Stamp giving a text it
// can parse.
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
    // These stamps carry " UTC"; the reads below place them at the same seconds as the live ones.
    for (int n = 60; n <= 80; ++n)
      writer.Add(Beacon(n), Stamp(n) + " UTC", Road::KissImport, "f.kss");
    const std::uint8_t short_frame[] = {1, 2, 3};
    // Three octets, not a beacon: stored but not decodable, so it is counted by NotDecodableInSpan
    // and never becomes a sample.
    writer.Add(short_frame, Stamp(30), Road::Live, "s:1");
    // An empty receive time keeps this frame out of every span, even the unbounded one, which
    // therefore counts 40 + 21 = 61 receptions.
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
  // Beacons 30 to 40 and 60 to 65; the short frame at 30 s is no sample.
  ASSERT_EQ(series.size(), 11u + 6u);
  ASSERT_EQ(series.values.size(), 4u);
  // The short frame lies at exactly 30 s, inside the first span and outside one that starts at 31
  // s.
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
    // Each frame is decoded on its own, with a fresh run of one.
    frame.StoreRun(Beacon(beacons[k]), 1);
    decoding::DecodeValues(frame, record);
    for (std::size_t trace = 0; trace < fields.size(); ++trace) {
      const double value = record.Values[static_cast<std::size_t>(fields[trace])];
      const double read_value = series.values[trace][k];
      // NaN never equals NaN, so a missing value matches only another NaN.
      EXPECT_TRUE(read_value == value || (std::isnan(value) && std::isnan(read_value)))
          << "beacon " << beacons[k] << " field " << fields[trace];
    }
  }
}

// The samples the archive's own reception reader and the whole-record decoder give.
presentation::PlotSeries ReferenceSeries(Archive& archive,
                                         const std::vector<decoding::FieldIndex>& fields,
                                         const presentation::TimeSpan& span) {
  presentation::PlotSeries series;
  series.fields = fields;
  series.values.resize(fields.size());
  decoding::FrameBuffer frame;
  decoding::TelemetryRecord record;
  // ForEachDecodable over the text range that TimeRangeOfSpan gives, decoding each frame whole, is
  // the reference ReadPlotSeries must match.
  archive.ForEachDecodable(
      TimeRangeOfSpan(span), [&](std::string_view rx_time, std::span<const std::uint8_t> octets) {
        frame.StoreRun(octets, 1);
        decoding::DecodeValues(frame, record);
        series.times.push_back(*presentation::StampSeconds(rx_time));
        for (std::size_t trace = 0; trace < fields.size(); ++trace)
          series.values[trace].push_back(record.Values[static_cast<std::size_t>(fields[trace])]);
      });
  return series;
}

void ExpectSameSamples(const presentation::PlotSeries& read,
                       const presentation::PlotSeries& expected) {
  ASSERT_EQ(read.times, expected.times);
  ASSERT_EQ(read.values.size(), expected.values.size());
  for (std::size_t trace = 0; trace < expected.values.size(); ++trace) {
    ASSERT_EQ(read.values[trace].size(), expected.times.size());
    for (std::size_t k = 0; k < expected.times.size(); ++k) {
      const double value = expected.values[trace][k], read_value = read.values[trace][k];
      // memcmp rather than ==, so NaNs with different bits, or +0 against -0, count as different.
      ASSERT_TRUE(std::memcmp(&value, &read_value, sizeof value) == 0)
          << "field " << expected.fields[trace] << " reception " << k;
    }
  }
}

TEST_F(PlotReader, EveryFieldComesOutBitForBitInReceptionOrder) {
  // Frames received at one time, inside the spans below and at their ends: they stay in the
  // order they were first stored.
  {
    ArchiveWriter writer(archive_, 100);
    // With the fixture's beacon 20 these make seven frames at 20 s; the three at 70 s join beacon
    // 70.
    for (int n = 200; n < 206; ++n)
      writer.Add(Beacon(n), Stamp(20), Road::Live, "s:1");
    for (int n = 300; n < 303; ++n)
      writer.Add(Beacon(n), Stamp(70), Road::Live, "s:1");
    writer.Commit();
  }
  std::vector<decoding::FieldIndex> every(decoding::FieldCount);
  std::iota(every.begin(), every.end(), 0);
  const presentation::TimeSpan spans[] = {
      {Seconds(1), Seconds(39)},    // seven frames at 20 s
      {Seconds(20), Seconds(21)},   // seven frames at the first time
      {Seconds(40), Seconds(100)},  // across the gap; three frames at 70 s
      {Seconds(70), Seconds(70)},   // a single time
      {-INFINITY, INFINITY},
  };
  for (const presentation::TimeSpan& span : spans) {
    SCOPED_TRACE(presentation::StampText(span.from) + " to " + presentation::StampText(span.to));
    ExpectSameSamples(ReadPlotSeries(archive_, every, span),
                      ReferenceSeries(archive_, every, span));
  }
}

TEST_F(PlotReader, AReadInsideTheCallersTransactionSeesWhatThatTransactionSees) {
  const decoding::FieldIndex field = 53;
  const presentation::TimeSpan span{Seconds(1), Seconds(80)};
  // An open read on the archive's connection: the reader uses it, so the other writer's 19
  // receptions stay unseen until COMMIT, then 61 + 19 = 80.
  archive_.connection().Execute("BEGIN");
  ASSERT_EQ(ReadPlotSeries(archive_, {&field, 1}, span).size(), 61u);
  {
    Archive other(archive_.path());
    ArchiveWriter writer(other, 10);
    for (int n = 41; n <= 59; ++n)
      writer.Add(Beacon(n), Stamp(n), Road::Live, "s:1");
    writer.Commit();
  }
  EXPECT_EQ(ReadPlotSeries(archive_, {&field, 1}, span).size(), 61u);
  archive_.connection().Execute("COMMIT");
  EXPECT_EQ(ReadPlotSeries(archive_, {&field, 1}, span).size(), 80u);
}

// Each commit of the writer adds a reception early in the span and one late in it: a read
// that took its early and late receptions from different moments of the archive would hold
// more of one than of the other.
TEST_F(PlotReader, AReadWhileAnotherConnectionWritesSeesOneMomentOfTheArchive) {
  const decoding::FieldIndex field = 2;
  const presentation::TimeSpan span{Seconds(1), Seconds(400000)};
  const double middle = Seconds(200000);
  constexpr int kCommits = 150;
  std::atomic<bool> done = false;
  std::thread writing([&] {
    Archive other(archive_.path());
    for (int k = 0; k < kCommits; ++k) {
      ArchiveWriter writer(other, 2);
      // Each pass's writer has a batch of 2, so one commit carries both the early and the late
      // reception.
      writer.Add(Beacon(1000 + k), Stamp(1000 + k), Road::Live, "s:2");
      writer.Add(Beacon(300000 + k), Stamp(300000 + k), Road::Live, "s:2");
    }
    done = true;
  });
  int reads = 0;
  // Reads go on until the writer is done and at least ten have run.
  while (!done || reads < 10) {
    const presentation::PlotSeries series = ReadPlotSeries(archive_, {&field, 1}, span);
    const auto late = static_cast<std::size_t>(
        series.times.end() - std::lower_bound(series.times.begin(), series.times.end(), middle));
    // The fixture's receptions all lie before middle, so subtracting 61 leaves only the writer's
    // early ones.
    const std::size_t early = series.size() - late - 61;  // 61: the fixture's receptions
    ASSERT_EQ(early, late) << "read " << reads;
    ++reads;
  }
  writing.join();
  EXPECT_EQ(ReadPlotSeries(archive_, {&field, 1}, span).size(), 61u + 2 * kCommits);
}

TEST_F(PlotReader, SpansIncludeBothEndsToTheMillisecond) {
  const decoding::FieldIndex field = 2;
  const auto count = [&](double from, double to) {
    return ReadPlotSeries(archive_, {&field, 1}, {from, to}).size();
  };
  // Both ends at beacon 10's time give that one reception.
  EXPECT_EQ(count(Seconds(10), Seconds(10)), 1u);
  // The start 10.0004 s rounds up to 10.001 and the end 10.9996 s up to an exclusive 11.000, so
  // neither beacon 10 nor 11 is in.
  EXPECT_EQ(count(Seconds(10) + 0.0004, Seconds(11) - 0.0004), 0u);
  EXPECT_EQ(count(Seconds(10) - 0.0006, Seconds(12) + 0.0009), 3u);
  // A reversed span gives nothing rather than an error.
  EXPECT_EQ(count(Seconds(12), Seconds(10)), 0u);
  // Unbounded: every reception of known time.
  EXPECT_EQ(count(-INFINITY, INFINITY), 61u);
  // Unbounded ends become "0" and "~", which sort before and after any stamp text.
  EXPECT_EQ(TimeRangeOfSpan({-INFINITY, INFINITY}).from, "0");
  EXPECT_EQ(TimeRangeOfSpan({-INFINITY, INFINITY}).to, "~");
  // The end is an exclusive text bound rounded up to the next millisecond: 12.0004 s gives 12.001,
  // so a reception at 12.000 is in.
  EXPECT_EQ(TimeRangeOfSpan({Seconds(10), Seconds(12) + 0.0004}).to, "2022-02-14 00:00:12.001");
}

TEST_F(PlotReader, AClickedSampleShowsItsWholeRecord) {
  const auto records = ReadRecordsAt(archive_, Seconds(30));
  ASSERT_EQ(records.size(), 1u) << "the short frame at that time is not a record";
  decoding::FrameHistory history;
  decoding::FrameBuffer frame;
  frame.StoreRun(Beacon(30), 1);
  // Decoding into a history gives the whole record, with its ObcTimestamp, to compare against.
  decoding::DecodeBeacon(frame, Stamp(30), history);
  const decoding::TelemetryRecord& expected = history.RecordAt(1);
  EXPECT_EQ(records[0].RxTimestamp, "2022-02-14 00:00:30.000");
  EXPECT_EQ(records[0].ObcTimestamp, expected.ObcTimestamp);
  for (std::size_t field = 0; field < expected.Values.size(); ++field) {
    EXPECT_TRUE(records[0].Values[field] == expected.Values[field] ||
                (std::isnan(records[0].Values[field]) && std::isnan(expected.Values[field])))
        << field;
  }
  // Half a second off any reception finds no record; the lookup is at the exact time.
  EXPECT_TRUE(ReadRecordsAt(archive_, Seconds(30) + 0.5).empty());
  EXPECT_EQ(ReceptionSourcesAt(archive_, Seconds(30)), std::vector<std::string>{"live from s:1"});
  EXPECT_EQ(ReceptionSourcesAt(archive_, Seconds(70)), std::vector<std::string>{"KISS file f.kss"});
}

TEST_F(PlotReader, KnowsTheSpanOfItsDecodableFrames) {
  const auto span = DecodableSpan(archive_);
  ASSERT_TRUE(span.has_value());
  EXPECT_EQ(span->from, Seconds(1));
  // The frame of empty time is left out; beacons 1 and 80 are the ends.
  EXPECT_EQ(span->to, Seconds(80));
  ArchiveFolder empty_folder;
  Archive empty(empty_folder / "e.sqlite");
  // An archive with no decodable frames has no span.
  EXPECT_FALSE(DecodableSpan(empty).has_value());
}

}  // namespace
}  // namespace orvante::archive
