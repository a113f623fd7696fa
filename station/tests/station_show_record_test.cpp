/*
 * Tests how Station::ShowRecord fills the view's grid cells and its OBC and RX lines from one
 * history record, and what DecodeCurrentFrame does once the history is full. The fixture connects
 * a Station to a recording view, a fake key state, a pump with no turns and a fake clock. Decode
 * sets the current RX stamp through the test access helpers and then decodes the frame buffer into
 * the history, with no live bytes involved.
 */
#include <gtest/gtest.h>

#include "decoding/beacon_decoder.h"
#include "presentation/quiet_view.h"
#include "presentation/tests/recording_view.h"
#include "station/tests/station_test_access.h"

namespace orvante::station {
namespace {

using namespace presentation;

class ShowRecordTest : public testing::Test {
 protected:
  void Decode(const std::string& rx) {
    SetCurrentRxTimestamp(station, rx);
    station.DecodeCurrentFrame();
  }

  RecordingView view;
  FakeKeyState keys;
  NoTurns pump;
  intake::FakeClock clock;
  Station station{view, keys, pump, clock};
};

TEST_F(ShowRecordTest, AllZeroRecord) {
  // A record appended directly keeps every value at zero. The grid still shows names for the zero
  // values of enumerated fields and "0.00" for scaled fields.
  decoding::TelemetryRecord* record = History(station).AppendRecord();
  record->RxTimestamp = "2022-02-17 21:56:40";
  record->ObcTimestamp = "1970-01-01";
  station.ShowRecord(1);
  const auto& c = view.cells;
  EXPECT_EQ(c[0], "0");
  EXPECT_EQ(c[5], "CMD_OPCODE_NOOP");
  EXPECT_EQ(c[6], "CMD_OPCODE_NOOP");
  EXPECT_EQ(c[7], "SUCCESS");
  EXPECT_EQ(c[9], "SUN");
  EXPECT_EQ(c[65], "SUN");
  for (int f : {10, 16, 31, 46, 48, 50})
    EXPECT_EQ(c[static_cast<std::size_t>(f)], "OFF") << f;
  for (int f = 32; f <= 38; ++f)
    EXPECT_EQ(c[static_cast<std::size_t>(f)], "DEAD") << f;
  for (int f : {40, 43, 52, 57, 68, 81, 90, 111, 125, 135}) {
    EXPECT_EQ(c[static_cast<std::size_t>(f)], "0.00") << f;
  }
  for (int f : {44, 82, 83, 84})
    EXPECT_EQ(c[static_cast<std::size_t>(f)], "0") << f;
  EXPECT_EQ(c[47], "N");
  EXPECT_EQ(c[51], "A");
  EXPECT_EQ(c[66], "NO");
  EXPECT_EQ(c[67], "UNDEF");
  EXPECT_EQ(c[136], "PHOENIX");
  EXPECT_EQ(view.obc_line, "OBC Timestamp: 1970-01-01");
  EXPECT_EQ(view.rx_line, "RX Timestamp: 2022-02-17 21:56:40");
  EXPECT_EQ(station.cell_texts(), view.cells);
}

// Record positions start at 1. Position 0 writes no cell and leaves the lines as they were.
TEST_F(ShowRecordTest, PositionZeroChangesNothing) {
  view.obc_line = "before";
  station.ShowRecord(0);
  EXPECT_EQ(view.cell_writes, 0);
  EXPECT_EQ(view.obc_line, "before");
}

TEST_F(ShowRecordTest, EmptyObcTimestampKeepsThePrefix) {
  // Setting the four octets from position 165 to 0xFF gives a non-empty OBC text, while the empty
  // RX stamp leaves only the prefix of the RX line.
  Buffer(station).StoreRun(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}, 165);
  Decode("");
  station.ShowRecord(1);
  EXPECT_EQ(view.obc_line, "OBC Timestamp: 2106-02-07 06:28:15");
  EXPECT_EQ(view.rx_line, "RX Timestamp: ");
}

// A thousand decodes fill the history, and the scroll maximum follows them. The changed byte at
// position 29 makes the extra frame differ, yet it is refused: only the status reports it, and the
// last record is still the one stamped "x".
TEST_F(ShowRecordTest, FullHistoryIsReportedAndKeepsItsRecords) {
  for (int i = 0; i < decoding::FrameHistory::HistoryCapacity; ++i)
    Decode("x");
  EXPECT_EQ(view.scroll_maximum, 1000);
  EXPECT_EQ(view.status, "");
  Buffer(station).Store(29, 9);
  Decode("late");
  EXPECT_EQ(view.status, "history full (1000 records)");
  EXPECT_EQ(station.history().Count(), 1000);
  EXPECT_EQ(station.history().RecordAt(1000).RxTimestamp, "x");
}

}  // namespace
}  // namespace orvante::station
