// The live road behind the real client socket, fed by orvante-sim over loopback.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "decoding/beacon_decoder.h"
#include "intake/capture_file.h"
#include "live/live_connection.h"
#include "live/qt/tcp_client.h"
#include "presentation/quiet_view.h"
#include "presentation/tests/recording_view.h"
#include "station/station.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_folder.h"
#include "tools/beacon_encoder.h"
#include "tools/beacon_simulation.h"

namespace orvante::station {
namespace {

using test_support::ReadFile;
using test_support::SimProcess;
using test_support::TempFolder;
using test_support::WaitUntil;

// Passed to the simulator and used in Sent, so both make the same beacons.
constexpr std::uint64_t kSeed = 11;

// The values the simulator's beacon number index decodes to.
decoding::TelemetryRecord Sent(int index) {
  decoding::FrameHistory history;
  // A fresh history with an empty receive stamp holds only this beacon, as record 1.
  decoding::DecodeBeacon(
      tools::ToFrameBuffer(tools::EncodeBeacon(tools::SimulatedBeacon(kSeed, index))), "", history);
  return history.RecordAt(1);
}

QStringList SimArguments(int count, const char* mode) {
  return {QStringLiteral("--count"), QString::number(count),   QStringLiteral("--rate"),
          QStringLiteral("1000"),    QStringLiteral("--seed"), QString::number(kSeed),
          QStringLiteral("--mode"),  QString::fromLatin1(mode)};
}

// Start and Stop do nothing, so the connection's timer never fires during these tests.
struct QtTimer : live::Timer {
  void Start() override {}
  void Stop() override {}
};

// The program's live road: the client socket hands every read to the station, whose capture
// folder is a temporary one.
struct LiveProgram : testing::Test {
  LiveProgram() {
    // Capture files go into the temporary folder, which lets CapturedFrames expect exactly one
    // file there.
    station.SetCaptureFolder(dir.path().string());
    client.SetReceiver([this](std::string_view bytes) { station.OnLiveBytes(bytes); });
  }

  // Connects to the simulator and waits until it has sent everything and closed.
  void ReceiveAll(test_support::SimProcess& sim) {
    ASSERT_NE(sim.port(), 0);
    connection.SetRemote("127.0.0.1", sim.port());
    connection.OnTcpClientToggled(true);
    // PeerClosing is the state after the simulator has closed its end, which comes only after
    // everything it sent has been read.
    ASSERT_TRUE(WaitUntil([&] { return client.State() == live::SocketState::PeerClosing; }));
    EXPECT_TRUE(sim.Finished(5000));
  }

  // The frames of the one capture file, decoded as the file import decodes them.
  decoding::FrameHistory CapturedFrames(int& frame_records) {
    decoding::FrameHistory captured;
    frame_records = 0;
    // The folder's entries are counted first to require a single capture file.
    const auto files = std::distance(std::filesystem::directory_iterator(dir.path().string()),
                                     std::filesystem::directory_iterator());
    EXPECT_EQ(files, 1);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path().string())) {
      intake::CaptureReader reader(ReadFile(entry.path().string()), "");
      while (const auto frame = reader.Next()) {
        ++frame_records;
        // Only 273-byte records are decoded as beacons; frame_records still counts every record
        // the reader yields.
        if (frame->record.size() != 273) continue;
        decoding::FrameBuffer buffer;
        buffer.StoreRun(
            {reinterpret_cast<const std::uint8_t*>(frame->record.data()), frame->record.size()}, 0);
        decoding::DecodeBeacon(buffer, frame->rx_timestamp, captured);
      }
    }
    return captured;
  }

  TempFolder dir;
  presentation::RecordingView view;
  presentation::FakeKeyState keys;
  presentation::NoTurns pump;
  intake::SystemClock clock;
  // Declared after view, keys, pump and clock, which it takes in its constructor; members are
  // built in declaration order.
  Station station{view, keys, pump, clock};
  live::TcpClient client;
  QtTimer timer;
  // Likewise built after client and timer.
  live::LiveConnection connection{view, client, timer};
};

// Runs the same test once for each simulator mode listed in INSTANTIATE_TEST_SUITE_P.
struct DeliveryModes : LiveProgram, testing::WithParamInterface<const char*> {};

TEST_P(DeliveryModes, EveryFrameSentIsDecodedCapturedAndReadBack) {
  constexpr int kFrames = 12;
  test_support::SimProcess sim(SimArguments(kFrames, GetParam()));
  ReceiveAll(sim);

  ASSERT_EQ(station.history().Count(), kFrames);
  for (int i = 0; i < kFrames; ++i) {
    // History records are numbered from 1, while the simulator's beacons are numbered from 0.
    EXPECT_EQ(station.history().RecordAt(i + 1).Values, Sent(i).Values) << "frame " << i;
    EXPECT_EQ(station.history().RecordAt(i + 1).ObcTimestamp, Sent(i).ObcTimestamp);
  }
  EXPECT_EQ(view.address_line, "ORV1-1->CQ");
  // One dump line per frame, so no fragment or extra line was shown.
  EXPECT_EQ(std::count(view.dump.begin(), view.dump.end(), '\n'), kFrames);

  int frame_records = 0;
  const decoding::FrameHistory captured = CapturedFrames(frame_records);
  EXPECT_EQ(frame_records, kFrames);
  ASSERT_EQ(captured.Count(), kFrames);
  for (int i = 1; i <= kFrames; ++i) {
    EXPECT_EQ(captured.RecordAt(i).Values, station.history().RecordAt(i).Values) << i;
    // The capture's time-stamp record is a later reading of the clock than the receive stamp.
    const std::string& rx = station.history().RecordAt(i).RxTimestamp;
    const std::string& stamped = captured.RecordAt(i).RxTimestamp;
    // Both stamps have fixed lengths, so the first 23 characters of the capture's stamp compare
    // directly with the receive stamp, and the rest must be " UTC".
    ASSERT_EQ(rx.size(), 23u);
    ASSERT_EQ(stamped.size(), 27u);
    EXPECT_GE(stamped.substr(0, 23), rx) << i;
    EXPECT_EQ(stamped.substr(23), " UTC");
  }
}

INSTANTIATE_TEST_SUITE_P(Simulator, DeliveryModes,
                         testing::Values("one", "split", "merged", "noise", "abort"));

TEST_F(LiveProgram, TheStateLineFollowsTheConnection) {
  // The lambda's server is destroyed when it returns, so the port number it got has no listener
  // and the connect fails.
  connection.SetRemote("127.0.0.1", [] {
    QTcpServer server;  // a port on which nobody listens once server is gone
    server.listen(QHostAddress::LocalHost);
    return static_cast<int>(server.serverPort());
  }());
  connection.OnTcpClientToggled(true);
  WaitUntil([&] { return client.State() == live::SocketState::Error; });
  EXPECT_EQ(connection.Winsock_State(), "Error");
  // Red for the error state.
  EXPECT_EQ(view.lamp, (presentation::Rgb{255, 0, 0}));
  // Switching off replaces the error with "Closed".
  connection.OnTcpClientToggled(false);
  EXPECT_EQ(view.connection_state, "Closed");

  test_support::SimProcess sim({QStringLiteral("--count"), QStringLiteral("2"),
                                QStringLiteral("--rate"), QStringLiteral("4")});
  ASSERT_NE(sim.port(), 0);
  connection.SetRemote("127.0.0.1", sim.port());
  connection.OnTcpClientToggled(true);
  WaitUntil([&] { return client.State() == live::SocketState::Connected; });
  EXPECT_EQ(connection.Winsock_State(), "Connected");
  // Green while connected.
  EXPECT_EQ(view.lamp, (presentation::Rgb{0, 255, 0}));
  WaitUntil([&] { return client.State() == live::SocketState::PeerClosing; });
  EXPECT_EQ(connection.Winsock_State(), "Peer is closing the connection");
  // Yellow once the peer has closed.
  EXPECT_EQ(view.lamp, (presentation::Rgb{255, 255, 0}));
  // Running the event loop once more does not move the state on from PeerClosing.
  QCoreApplication::processEvents();
  EXPECT_EQ(connection.Winsock_State(), "Peer is closing the connection");  // it stays
  EXPECT_EQ(station.history().Count(), 2);
  connection.OnTcpClientToggled(false);
  EXPECT_EQ(view.connection_state, "Closed");
}

TEST_F(LiveProgram, AHostileServerLeavesTheProgramResponsiveAndTheNextFramesDecode) {
  test_support::SimProcess sim(SimArguments(3, "hostile"));
  int ticks = 0;
  // Fires every millisecond; ticks counts how often the event loop ran timers while ReceiveAll
  // waited.
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
  ticker.start(1);
  ReceiveAll(sim);
  EXPECT_GT(ticks, 0);  // the event loop kept running while 10 MB arrived

  ASSERT_EQ(station.history().Count(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(station.history().RecordAt(i + 1).Values, Sent(i).Values);
  // No run of junk was kept as a frame: every dump line is one of the three beacons.
  EXPECT_EQ(std::count(view.dump.begin(), view.dump.end(), '\n'), 3);
  // Under 600 bytes per beacon line, so no junk was added to the dump lines.
  EXPECT_LT(view.dump.size(), 3 * 600U);
}

}  // namespace
}  // namespace orvante::station
