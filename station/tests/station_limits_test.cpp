/*
 * Tests how the station judges records against limits: colour marks and tooltips on the grid,
 * status texts, limit events in the archive, the list of fields that left their limits, and the
 * report section built from it. The fixture gives only CIP temp 1 limits, placed so that one of
 * two test beacons is red high, by reaching red_high exactly, and the other green. Live frames
 * raise events and change the list. Imported and archive-loaded records are only marked. Restarts
 * reopen the same archive file with new stations over the same fakes to check what the list
 * restores.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "archive/limit_events.h"
#include "decoding/beacon_decoder.h"
#include "decoding/field_catalogue.h"
#include "station/tests/station_fixture.h"
#include "station/tests/station_test_access.h"

namespace orvante::station {
namespace {

using presentation::LimitState;
using presentation::Severity;
using testing::HasSubstr;
using testing::StartsWith;

// Field 40, captioned "CIP temp 1" in the report section below.
constexpr decoding::FieldIndex kCipTemp1 = 40;

// Decodes a beacon with the station's decoder outside the station, giving the exact value the
// station will judge.
double ValueIn(int beacon, decoding::FieldIndex field) {
  decoding::FrameBuffer buffer;
  const std::string octets = BeaconOctets(beacon);
  buffer.StoreRun(std::span(reinterpret_cast<const std::uint8_t*>(octets.data()), octets.size()),
                  1);
  decoding::TelemetryRecord record;
  decoding::DecodeValues(buffer, record);
  return record.Values[static_cast<std::size_t>(field)];
}

// Two beacons whose CIP temp 1 lies on either side of limits that make the higher one red
// high by reaching the limit exactly, and the lower one green.
class StationLimitsTest : public StationFixture {
 protected:
  StationLimitsTest() : StationFixture(Noon()) {
    // Each clock reading moves one second on, so consecutive frames get distinct stamps that
    // events can be matched against.
    clock.step_nanoseconds = 1'000'000'000;
    station.SetCaptureFolder(dir.path().string());
    const double first = ValueIn(1, kCipTemp1), second = ValueIn(2, kCipTemp1);
    // Example: values 30 and 20 give high_ = 1, low_ = 2, yellow_high = 25 and red_high = 30. The
    // other beacon is 3 - high_.
    high_ = first > second ? 1 : 2;
    low_ = 3 - high_;
    const double high = std::max(first, second), low = std::min(first, second);
    table_[kCipTemp1].yellow_high = (high + low) / 2;
    table_[kCipTemp1].red_high = high;
    // Equal values would leave no green beacon.
    EXPECT_LT(low, high);
  }

  // Takes a station so that restarted stations can open the same archive file.
  void OpenArchive(Station& s) {
    s.SetArchive(std::make_unique<ArchiveRoad>(dir / "archive.sqlite"), "127.0.0.1:8001");
  }
  // Reads the events through a separate connection to the archive.
  std::vector<presentation::LimitEvent> ArchivedEvents() {
    archive::Archive archive(dir / "archive.sqlite");
    return archive::ReadLimitEvents(archive, {});
  }
  void Live(Station& s, int beacon) { s.OnLiveBytes(KissFrameOf(BeaconOctets(beacon))); }

  presentation::LimitsTable table_{};
  int high_ = 1;
  int low_ = 2;
};

TEST_F(StationLimitsTest, LiveFramesChangeStatesOnceAndTheArchiveKeepsTheChanges) {
  OpenArchive(station);
  station.SetLimits(presentation::Limits(table_));
  station.SetFollowNewest(true);

  Live(station, high_);
  // The first red frame marks the field, fills its tooltip and starts the status with the change.
  EXPECT_EQ(view.limit_marks[kCipTemp1], Severity::Red);
  EXPECT_THAT(view.limit_tooltips[kCipTemp1], StartsWith("red high\n"));
  EXPECT_THAT(view.status, StartsWith("CIP temp 1 red high ("));
  EXPECT_THAT(view.status, HasSubstr("bytes has been added to"));
  // The same state again is not told a second time.
  Live(station, high_);
  EXPECT_THAT(view.status, Not(HasSubstr("CIP temp 1")));  // said once
  Live(station, low_);
  EXPECT_THAT(view.status, StartsWith("CIP temp 1 green ("));
  EXPECT_EQ(view.limit_marks[kCipTemp1], Severity::Green);
  // Field 41 has no limits: green with an empty tooltip.
  EXPECT_EQ(view.limit_marks[kCipTemp1 + 1], Severity::Green);
  EXPECT_EQ(view.limit_tooltips[kCipTemp1 + 1], "");

  // Waits for the archive thread, so the reads below see every write.
  station.SettleArchive();
  const auto events = ArchivedEvents();
  ASSERT_EQ(events.size(), 2u);
  // Each event has the stamp its frame is captured and archived with.
  const auto frames = archive::Archive(dir / "archive.sqlite").Newest({}, 3);
  ASSERT_EQ(frames.size(), 3u);
  // The events fall on the first and third frames: the third repeats red and changes nothing.
  EXPECT_EQ(events[0].time, frames[0].rx_time);
  EXPECT_EQ(events[1].time, frames[2].rx_time);
  EXPECT_EQ(events[0].new_state, LimitState::RedHigh);
  EXPECT_EQ(events[0].value, ValueIn(high_, kCipTemp1));
  EXPECT_EQ(events[1].old_state, LimitState::RedHigh);
  EXPECT_EQ(events[1].new_state, LimitState::Green);
  // One field left its limits, once; nothing is out of limits now.
  ASSERT_EQ(station.limits_list().Left().size(), 1u);
  EXPECT_EQ(station.limits_list().Left()[0].times, 1);
  EXPECT_TRUE(station.limits_list().Now().empty());
}

TEST_F(StationLimitsTest, ImportedAndArchivedRecordsAreMarkedButRaiseNoEvents) {
  OpenArchive(station);
  station.SetLimits(presentation::Limits(table_));
  const std::string capture =
      dir.Write("old.kss", KissFrameOf(BeaconOctets(low_)) + KissFrameOf(BeaconOctets(high_)));
  station.ImportKissFiles({capture});
  station.MoveBrowser(2);
  // Imported records are marked when browsed, yet raise no event and no status.
  EXPECT_EQ(view.limit_marks[kCipTemp1], Severity::Red);
  station.MoveBrowser(1);
  EXPECT_EQ(view.limit_marks[kCipTemp1], Severity::Green);

  // Records loaded from the archive are marked the same way, still without events.
  station.LoadFromArchive({});
  station.MoveBrowser(2);
  EXPECT_EQ(view.limit_marks[kCipTemp1], Severity::Red);
  EXPECT_TRUE(ArchivedEvents().empty());
  EXPECT_TRUE(station.limits_list().Left().empty());
  EXPECT_THAT(view.status, Not(HasSubstr("CIP temp 1")));

  // The chart of the field draws its zones; limits taken away leave no mark.
  station.SelectField(kCipTemp1);
  EXPECT_EQ(view.chart.limit_bands, presentation::LimitBands(table_[kCipTemp1]));
  // An empty limits table removes the marks, tooltips and chart bands.
  station.SetLimits(presentation::Limits());
  EXPECT_EQ(view.limit_marks[kCipTemp1], Severity::Green);
  EXPECT_EQ(view.limit_tooltips[kCipTemp1], "");
  EXPECT_TRUE(view.chart.limit_bands.empty());
}

TEST_F(StationLimitsTest, TheListAndStatesSurviveARestartUntilCleared) {
  OpenArchive(station);
  station.SetLimits(presentation::Limits(table_));
  Live(station, high_);
  Live(station, low_);
  Live(station, high_);
  // Closes the archive before another station opens the same file.
  station.SetArchive(nullptr, {});

  Station restarted{view, keys, pump, clock};
  OpenArchive(restarted);
  restarted.SetLimits(presentation::Limits(table_));
  // With no mark from ClearLimitsList, the list is rebuilt from the archived events: two
  // departures from green, and red high as the present state.
  restarted.RestoreLimitEvents("");
  ASSERT_EQ(restarted.limits_list().Left().size(), 1u);
  EXPECT_EQ(restarted.limits_list().Left()[0].times, 2);
  ASSERT_EQ(restarted.limits_list().Now().size(), 1u);
  EXPECT_EQ(restarted.limits_list().Now()[0].state, LimitState::RedHigh);
  // The state went on as red high: the same value again is no change.
  Live(restarted, high_);
  restarted.SettleArchive();
  EXPECT_EQ(ArchivedEvents().size(), 3u);

  // Clearing empties the left list but keeps the present states. Its returned mark, given to a
  // later restore, keeps the cleared events out.
  const std::string cleared = restarted.ClearLimitsList();
  EXPECT_TRUE(restarted.limits_list().Left().empty());
  EXPECT_EQ(restarted.limits_list().Now().size(), 1u);
  restarted.SetArchive(nullptr, {});
  Station again{view, keys, pump, clock};
  OpenArchive(again);
  again.RestoreLimitEvents(cleared);
  EXPECT_TRUE(again.limits_list().Left().empty());
}

TEST_F(StationLimitsTest, ChangesOfFramesNotYetDrawnAreToldWithTheNextDrawing) {
  station.SetLimits(presentation::Limits(table_));
  // With redraws deferred, the state changes are gathered until the next RedrawLive, which tells
  // them together, joined by "; ".
  station.DeferLiveRedraws(true);
  Live(station, high_);
  Live(station, low_);
  Live(station, low_);
  station.RedrawLive();
  EXPECT_THAT(view.status, StartsWith("CIP temp 1 red high ("));
  EXPECT_THAT(view.status, HasSubstr("; CIP temp 1 green ("));
  // A frame that changes nothing tells nothing at the next redraw.
  Live(station, low_);
  station.RedrawLive();
  EXPECT_THAT(view.status, Not(HasSubstr("CIP temp 1")));
}

TEST(LimitsSection, ListsTheFileItsProblemsAndBothLists) {
  presentation::LimitsList list;
  list.Add({"2022-02-17 12:00:01.000", kCipTemp1, LimitState::Green, LimitState::YellowHigh, 41.2});
  list.Add({"2022-02-17 12:00:02.000", 111, LimitState::Green, LimitState::RedLow, 1.0});
  list.Add({"2022-02-17 12:00:03.000", 111, LimitState::RedLow, LimitState::Green, 5.0});
  // Problems of the form "file line N: text" are split into label and text; any other problem is
  // listed under "Problem".
  const ReportSection section = LimitsSection(
      {"/c/limits.ini", {"limits.ini line 3: no field", "no limits file x"}, 2, ""}, list);
  EXPECT_EQ(section.title, "Limits");
  const std::vector<ReportRow> expected = {
      {"File", "/c/limits.ini (2 fields have limits)"},
      {"limits.ini line 3", "no field"},
      {"Problem", "no limits file x"},
      {"Out of limits now", "1"},
      {"  CIP temp 1", "41.20 C, yellow high since 2022-02-17 12:00:01.000"},
      {"Left their limits", "2"},
      {"  CIP temp 1",
       "1 time, first 2022-02-17 12:00:01.000, last 2022-02-17 12:00:01.000, "
       "worst yellow high"},
      {"  " + std::string(decoding::FieldCaption(111)),
       "1 time, first 2022-02-17 12:00:02.000, last 2022-02-17 12:00:02.000, worst red low"}};
  // Field 111 went red low and back, so it is in the left list only; CIP temp 1 is still yellow
  // high, so it is in both lists.
  EXPECT_EQ(section.rows, expected);
}

}  // namespace
}  // namespace orvante::station
