/*
 * Tests that limit events written through LimitEventWriter survive a reopen and read back by time
 * range. They also check that LimitStatesAt gives each field's state at a moment, that a write
 * joins an ArchiveWriter's open batch and keeps a NaN value, and that an archive of schema version
 * 2 gains the table. The last test checks the text report LimitsReport builds from events and
 * receptions. Each test works in a fresh ArchiveFolder, writes frames or events, then reads back
 * through the archive.
 */
#include "archive/limit_events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "archive/schema.h"
#include "archive/tests/archive_fixture.h"

namespace orvante::archive {
namespace {

using presentation::LimitEvent;
using testing::ElementsAre;
using enum presentation::LimitState;

// Field indexes into the decoded record; the report test below shows them named CIP temp 1, CIP
// temp 2 and curr System Mode.
constexpr decoding::FieldIndex kCipTemp1 = 40;
constexpr decoding::FieldIndex kCipTemp2 = 41;
constexpr decoding::FieldIndex kSystemMode = 136;

TEST(LimitEvents, AreKeptAcrossAReopenAndReadByTimeRange) {
  ArchiveFolder folder;
  const std::string path = folder / "a.sqlite";
  const std::vector<LimitEvent> events = {
      {Stamp(10), kCipTemp1, Green, YellowHigh, 41.25}, {Stamp(10), kCipTemp2, Green, RedLow, -30},
      {Stamp(20), kCipTemp1, YellowHigh, RedHigh, 55},  {Stamp(30), kSystemMode, Green, Red, 0},
      {Stamp(40), kCipTemp1, RedHigh, Green, 20},
  };
  {
    Archive archive(path);
    LimitEventWriter writer(archive);
    // Two separate writes of two and three events; after the reopen all five must come back in the
    // order written, including the two that share Stamp(10).
    writer.Write(std::span(events).first(2));
    writer.Write(std::span(events).subspan(2));
  }
  Archive archive(path);
  EXPECT_EQ(ReadLimitEvents(archive, {}), events);
  // The range from Stamp(20) to Stamp(40) gives the events at 20 and 30 but not the one at 40, so
  // its start is inclusive and its end exclusive.
  EXPECT_THAT(ReadLimitEvents(archive, {Stamp(20), Stamp(40)}), ElementsAre(events[2], events[3]));

  auto states = LimitStatesAt(archive, Stamp(30));
  EXPECT_EQ(states[kCipTemp1], RedHigh);
  EXPECT_EQ(states[kCipTemp2], RedLow);
  EXPECT_EQ(states[kSystemMode], Green);  // its event is at the time itself, not before
  // "~" sorts after any stamp text, so this gives each field's state after its last event: CIP
  // temp 1 back to green, System Mode red.
  states = LimitStatesAt(archive, "~");
  EXPECT_EQ(states[kCipTemp1], Green);
  EXPECT_EQ(states[kSystemMode], Red);
}

TEST(LimitEvents, JoinAnOpenBatchAndKeepANaN) {
  ArchiveFolder folder;
  Archive archive(folder / "a.sqlite");
  {
    ArchiveWriter frames(archive, 100);
    frames.Add(Beacon(1), Stamp(1), Road::Live, "s:1");
    ASSERT_TRUE(archive.connection().InTransaction());
    // The event's time carries a " UTC" suffix; the read below shows it stored as Stamp(1), in the
    // archive's own form.
    LimitEventWriter(archive).Write(
        std::vector<LimitEvent>{{"2022-02-14 00:00:01.000 UTC", kCipTemp1, YellowHigh, Green,
                                 std::numeric_limits<double>::quiet_NaN()}});
    EXPECT_TRUE(archive.connection().InTransaction()) << "the batch stays open";
  }
  const std::vector<LimitEvent> events = ReadLimitEvents(archive, {});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].time, Stamp(1));  // in the kept form
  EXPECT_TRUE(std::isnan(events[0].value));
  // The limit event adds no reception; only the one frame counts.
  EXPECT_EQ(ReceptionCount(archive), 1);
}

TEST(LimitEvents, AnArchiveOfTheSecondVersionGainsTheTable) {
  ArchiveFolder folder;
  const std::string path = folder / "old.sqlite";
  {
    Connection old(path, true);
    // Only the steps up to version 2 run, so the limit event table is absent until Archive applies
    // the later steps on open.
    for (const SchemaStep& step : SchemaSteps()) {
      if (step.version <= 2) old.Execute(step.sql);
    }
    old.Execute(
        ("PRAGMA user_version = 2; PRAGMA application_id = " + std::to_string(kApplicationId))
            .c_str());
  }
  Archive archive(path);
  EXPECT_EQ(archive.connection().QueryInteger("PRAGMA user_version"), CurrentSchemaVersion());
  EXPECT_TRUE(ReadLimitEvents(archive, {}).empty());
}

TEST(LimitEvents, TheReportTellsTheChangesAndTheTimeInEachState) {
  ArchiveFolder folder;
  Archive archive(folder / "a.sqlite");
  {
    ArchiveWriter frames(archive, 100);
    for (int n = 0; n <= 100; n += 10)
      frames.Add(Beacon(n), Stamp(n), Road::Live, "s:1");
  }
  LimitEventWriter(archive).Write(
      std::vector<LimitEvent>{{Stamp(5), kCipTemp2, Green, RedLow, -30},
                              {Stamp(20), kCipTemp1, Green, YellowHigh, 41.2},
                              {Stamp(30), kCipTemp1, YellowHigh, RedHigh, 55},
                              {Stamp(35), kSystemMode, Green, Red, 0},
                              {Stamp(80), kCipTemp1, RedHigh, Green, 20}});
  // Receptions run from 0 to 100 s and bound the report; each field is green before its first
  // event, e.g. CIP temp 1 is green 0 to 20 and 80 to 100 s (40 s), yellow high 20 to 30 s (10 s),
  // red high 30 to 80 s (50 s).
  EXPECT_EQ(LimitsReport(archive, {}),
            "limit state changes from 2022-02-14 00:00:00.000 to 2022-02-14 00:01:40.000\n"
            "2022-02-14 00:00:05.000 CIP temp 2: green -> red low (-30.00 C)\n"
            "2022-02-14 00:00:20.000 CIP temp 1: green -> yellow high (41.20 C)\n"
            "2022-02-14 00:00:30.000 CIP temp 1: yellow high -> red high (55.00 C)\n"
            "2022-02-14 00:00:35.000 curr System Mode: green -> red (PHOENIX)\n"
            "2022-02-14 00:01:20.000 CIP temp 1: red high -> green (20.00 C)\n"
            "time in each state\n"
            "CIP temp 1: green 0:00:40.000, yellow high 0:00:10.000, red high 0:00:50.000\n"
            "CIP temp 2: green 0:00:05.000, red low 0:01:35.000\n"
            "curr System Mode: green 0:00:35.000, red 0:01:05.000\n");

  // A range starts each field in the state it had then; one without events still counts.
  EXPECT_EQ(LimitsReport(archive, {Stamp(40), Stamp(70)}),
            "limit state changes from 2022-02-14 00:00:40.000 to 2022-02-14 00:01:00.000\n"
            "time in each state\n"
            "CIP temp 1: red high 0:00:20.000\n"
            "CIP temp 2: red low 0:00:20.000\n"
            "curr System Mode: red 0:00:20.000\n");
  // A range past every reception and event gives this single line instead of empty sections.
  EXPECT_EQ(LimitsReport(archive, {Stamp(200), Stamp(300)}),
            "no receptions and no limit state changes in the range\n");
}

}  // namespace
}  // namespace orvante::archive
