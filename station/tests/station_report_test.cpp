/*
 * Tests for the station report, which turns connection facts, frame counters, capture-file facts,
 * history counts and a current second into titled sections of label and value rows.
 * BuildStationReport builds the whole report, while SerialSection, SettingsSection, SharingSection
 * and ArchiveSection each build one section from their own facts. Every test measures time against
 * the fixed second kNow, so each "since", "ago" and "in" text is a plain difference from it. Rows
 * finds a section by its title, so the assertions do not depend on the order of the sections.
 */
#include "station/station_report.h"

#include <gtest/gtest.h>

namespace orvante::station {
namespace {

// Times in the facts are written as offsets from this second, so each relative text is just the
// offset: kNow - 5 reads "5 s ago" and kNow + 4 reads "in 4 s".
constexpr long long kNow = 1645099200;  // 2022-02-17 12:00:00 UTC

// Returns the rows of the first section whose title matches exactly, or an empty vector when no
// section has that title.
std::vector<ReportRow> Rows(const StationReport& report, const std::string& title) {
  for (const ReportSection& section : report) {
    if (section.title == title) return section.rows;
  }
  return {};
}

TEST(StationReport, ShowsAReconnectionInProgressAndTheCounts) {
  // The fields go by position: host, port, state, the second the state began, whether a reconnect
  // is pending, the attempt count, the second of the next attempt, and the last error. Host and
  // port are joined into the Server row, and the error follows the State text after a colon.
  ConnectionFacts link{"127.0.0.1", 8001, "Error",  kNow - 5,
                       true,        3,    kNow + 4, "Connection refused by 127.0.0.1:8001"};
  StationCounters counters;
  counters.received = 12;
  counters.decoded = 9;
  counters.wrong_length = 3;
  counters.cut_off = 1;
  counters.last_frame_stamp = "2022-02-17 11:59:48.250";
  counters.last_frame_second = kNow - 12;
  // Twelve frames are counted at one second, twelve seconds back. The rate row then shows 12
  // frames over the 10-minute window, which is 1.2.
  for (int k = 0; k < 12; ++k)
    counters.CountFrameAt(kNow - 12);
  // The capture facts are a path, a size of 4096 and no error. They are followed by 1000 records
  // out of a capacity of 1000, which the History row marks as "full".
  const StationReport report = BuildStationReport(
      link, counters, {"/var/orvante/2022-02-17_orvante.kss", 4096, ""}, 1000, 1000, kNow);

  EXPECT_EQ(Rows(report, "Connection"),
            (std::vector<ReportRow>{{"Server", "127.0.0.1:8001"},
                                    {"State",
                                     "Error since 2022-02-17 11:59:55 UTC (5 s ago): Connection "
                                     "refused by 127.0.0.1:8001"},
                                    {"Reconnect attempts", "3"},
                                    {"Next attempt", "2022-02-17 12:00:04 UTC (in 4 s)"}}));
  // This section keeps six counter rows in a fixed order: the received count is first and the
  // cut-off count is fifth, the same order that SerialSection uses.
  const std::vector<ReportRow> frames = Rows(report, "Frames since start");
  ASSERT_EQ(frames.size(), 6u);
  EXPECT_EQ(frames[0], (ReportRow{"Received", "12"}));
  EXPECT_EQ(frames[4], (ReportRow{"Cut off by a lost connection", "1"}));
  EXPECT_EQ(Rows(report, "Last frame"),
            (std::vector<ReportRow>{{"Received", "2022-02-17 11:59:48.250 UTC (12 s ago)"},
                                    {"Frames per minute (last 10 minutes)", "1.2"}}));
  EXPECT_EQ(Rows(report, "Capture file")[1], (ReportRow{"Size", "4096 bytes"}));
  EXPECT_EQ(Rows(report, "History"), (std::vector<ReportRow>{{"Records", "1000 of 1000, full"}}));
  EXPECT_EQ(LastFrameAgo(counters, kNow), "last frame 12 s ago");
}

TEST(StationReport, BeforeAnyFrameAndWithoutReconnection) {
  // An empty host, no times and default counters and capture facts give the fallback texts for
  // each section. With 0 records the History row carries no "full" mark.
  const StationReport report =
      BuildStationReport({"", std::nullopt, "Closed", std::nullopt, false, 0, std::nullopt, ""}, {},
                         {}, 0, 1000, kNow);
  EXPECT_EQ(Rows(report, "Connection")[0].value, "not set in conf.ini");
  EXPECT_EQ(Rows(report, "Connection")[1].value, "Closed");
  EXPECT_EQ(Rows(report, "Last frame")[0].value, "no frame yet");
  EXPECT_EQ(Rows(report, "Capture file")[0].value, "none yet");
  EXPECT_EQ(Rows(report, "History")[0].value, "0 of 1000");
  EXPECT_EQ(LastFrameAgo({}, kNow), "no frame yet");
}

TEST(StationReport, SerialSectionNamesTheDeviceItsStateAndItsOwnCounts) {
  StationCounters counters;
  counters.received = 4;
  counters.decoded = 3;
  counters.cut_off = 1;
  counters.last_frame_stamp = "2022-02-17 11:59:50.000";
  counters.last_frame_second = kNow - 10;
  // These are the same fields as a network link, but the host holds a device path and the port is
  // nullopt. The baud rate is passed on its own and joined into the Device row. After the
  // connection rows come the counter rows, with unset counters shown as "0", and the last-frame
  // row closes the list.
  const ReportSection lost =
      SerialSection({"/dev/ttyUSB0", std::nullopt, "Peer is closing", kNow - 2, true, 1, kNow + 1,
                     "Serial TNC /dev/ttyUSB0 went away"},
                    9600, counters, kNow);
  EXPECT_EQ(lost.title, "Serial TNC");
  EXPECT_EQ(lost.rows, (std::vector<ReportRow>{
                           {"Device", "/dev/ttyUSB0 at 9600 baud"},
                           {"State",
                            "Peer is closing since 2022-02-17 11:59:58 UTC (2 s ago): Serial TNC "
                            "/dev/ttyUSB0 went away"},
                           {"Reconnect attempts", "1"},
                           {"Next attempt", "2022-02-17 12:00:01 UTC (in 1 s)"},
                           {"Received", "4"},
                           {"Decoded into the history", "3"},
                           {"Not 272 octets long", "0"},
                           {"Dropped as over-long", "0"},
                           {"Cut off by a lost connection", "1"},
                           {"Arrived while the history was full", "0"},
                           {"Last frame", "2022-02-17 11:59:50.000 UTC (10 s ago)"}}));
  // An empty device falls back to "not set in conf.ini", and default counters leave "no frame yet"
  // in the last row.
  const ReportSection unset = SerialSection(
      {"", std::nullopt, "Closed", std::nullopt, false, 0, std::nullopt, ""}, 9600, {}, kNow);
  EXPECT_EQ(unset.rows[0].value, "not set in conf.ini");
  EXPECT_EQ(unset.rows.back().value, "no frame yet");
}

TEST(StationReport, SettingsSectionListsTheLinesOfConfIniNotUsed) {
  // With no unused lines there is a single summary row. Otherwise each message becomes one row,
  // with the text before ": " as its label and the rest as its value.
  EXPECT_EQ(SettingsSection({}).title, "Settings");
  EXPECT_EQ(SettingsSection({}).rows, (std::vector<ReportRow>{{"conf.ini", "every line used"}}));
  EXPECT_EQ(SettingsSection({"conf.ini line 4: unknown key TCP_PROT",
                             "conf.ini line 9: cannot read RECONNECT=maybe (YES or NO); NO taken"})
                .rows,
            (std::vector<ReportRow>{
                {"conf.ini line 4", "unknown key TCP_PROT"},
                {"conf.ini line 9", "cannot read RECONNECT=maybe (YES or NO); NO taken"}}));
}

TEST(StationReport, SharingSectionSaysWhyItIsOffOrCountsTheOutbox) {
  // Facts left at their defaults (sharing not requested) give a single State row that points to
  // the setting. Once sharing is requested but stays off, the problems are joined with "; " after
  // "off: ".
  SharingFacts off;
  EXPECT_EQ(SharingSection(off, kNow).rows,
            (std::vector<ReportRow>{{"State", "off (SIDS=YES in conf.ini turns it on)"}}));
  off.requested = true;
  off.problems = {"CALLSIGN is missing", "NORAD_ID \"0\" is not a positive whole number"};
  EXPECT_EQ(
      SharingSection(off, kNow).rows,
      (std::vector<ReportRow>{
          {"State", "off: CALLSIGN is missing; NORAD_ID \"0\" is not a positive whole number"}}));

  // A running share gives eight rows. Retry and delivery times are shown relative to kNow (kNow +
  // 25 reads "in 25 s", kNow - 90 reads "90 s ago"), while the time of the last error is shown
  // without relative text.
  SharingFacts on;
  on.requested = true;
  on.on = true;
  on.url = "http://127.0.0.1:8080/api/telemetry/";
  on.waiting = 7;
  on.delivered_today = 3;
  on.delivered = 12;
  on.refused = 1;
  on.next_retry = kNow + 25;
  on.last_answer = "no answer: Connection refused";
  on.last_delivery = kNow - 90;
  on.last_error = "no answer: Connection refused";
  on.last_error_time = kNow - 5;
  const ReportSection section = SharingSection(on, kNow);
  EXPECT_EQ(section.title, "Frame sharing");
  EXPECT_EQ(section.rows,
            (std::vector<ReportRow>{
                {"State", "on, to http://127.0.0.1:8080/api/telemetry/"},
                {"Waiting in the outbox", "7"},
                {"Delivered", "3 today (UTC), 12 since start"},
                {"Refused by the server", "1"},
                {"Retrying", "next try 2022-02-17 12:00:25 UTC (in 25 s)"},
                {"Last answer", "no answer: Connection refused"},
                {"Last delivery", "2022-02-17 11:58:30 UTC (90 s ago)"},
                {"Last error", "no answer: Connection refused (2022-02-17 11:59:55 UTC)"}}));

  // Sharing that is requested and on, with nothing else set, still lists every row at the same
  // index, each with its fallback text.
  SharingFacts started;
  started.requested = true;
  started.on = true;
  const ReportSection fresh = SharingSection(started, kNow);
  EXPECT_EQ(fresh.rows[4], (ReportRow{"Retrying", "no"}));
  EXPECT_EQ(fresh.rows[5], (ReportRow{"Last answer", "none yet"}));
  EXPECT_EQ(fresh.rows[6], (ReportRow{"Last delivery", "none yet"}));
  EXPECT_EQ(fresh.rows[7], (ReportRow{"Last error", "none"}));
}

// Sharing paused by an answer about the address or the sender says so, with what to do.
TEST(StationReport, SharingSectionNamesAPause) {
  // A non-empty paused text puts a "Paused" row at index 1, where a running share otherwise shows
  // the outbox count, and adds the advice on what to do.
  SharingFacts paused;
  paused.requested = true;
  paused.on = true;
  paused.url = "http://127.0.0.1:8080/api/telemetry/";
  paused.paused = "404 Not Found";
  const std::vector<ReportRow> rows = SharingSection(paused, kNow).rows;
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[1], (ReportRow{"Paused",
                                "404 Not Found (fix SIDS_URL or the sender's rights, then Retry "
                                "refused frames)"}));
}

TEST(StationReport, ArchiveSectionNamesTheFileItsCountsAndTheLastError) {
  // Without a path the section is a single File row. With a path, an unset frame count reads
  // "being read", a dropped count is added to the waiting row, and a caught-up text adds a final
  // row.
  ArchiveFacts facts;
  EXPECT_EQ(ArchiveSection(facts).rows,
            (std::vector<ReportRow>{{"File", "none (ARCHIVE=NO in conf.ini)"}}));
  facts.path = "/data/orvante_archive.sqlite";
  facts.size = 4096;
  facts.receptions = 1234;
  facts.waiting = 3;
  facts.last_live_write = "2022-02-17 12:00:00.250 UTC";
  facts.problem = "Archive write failed: database is locked";
  EXPECT_EQ(ArchiveSection(facts).rows,
            (std::vector<ReportRow>{{"File", "/data/orvante_archive.sqlite"},
                                    {"Size", "4096 bytes"},
                                    {"Frames", "being read"},
                                    {"Receptions", "1234"},
                                    {"Frames waiting to be written", "3"},
                                    {"Last live frame written", "2022-02-17 12:00:00.250 UTC"},
                                    {"Last error", "Archive write failed: database is locked"}}));
  facts.frames = 1000;
  facts.dropped = 2;
  facts.caught_up = "4 frames of 2 capture files missing from the archive";
  const std::vector<ReportRow> rows = ArchiveSection(facts).rows;
  EXPECT_EQ(rows[2], (ReportRow{"Frames", "1000"}));
  EXPECT_EQ(rows[4], (ReportRow{"Frames waiting to be written",
                                "3 (2 more let go: the capture file keeps them for the next "
                                "start)"}));
  EXPECT_EQ(rows.back(), (ReportRow{"Caught up at start",
                                    "4 frames of 2 capture files missing from the archive"}));
}

}  // namespace
}  // namespace orvante::station
