// Reconnection of the live road behind the real client socket, against orvante-sim
// stopped and started again on the same loopback port.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "intake/capture_file.h"
#include "live/live_connection.h"
#include "live/qt/tcp_client.h"
#include "presentation/quiet_view.h"
#include "presentation/tests/recording_view.h"
#include "station/station.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_folder.h"

namespace orvante::station {
namespace {

using live::SocketState;
using test_support::ReadFile;
using test_support::SimProcess;
using test_support::TempFolder;
using test_support::WaitUntil;

// Builds the sim's arguments: count frames at a rate of 50 in the given mode, "one" unless another
// is passed.
QStringList Frames(int count, const char* mode = "one") {
  return {QStringLiteral("--count"), QString::number(count),   QStringLiteral("--rate"),
          QStringLiteral("50"),      QStringLiteral("--mode"), QString::fromLatin1(mode)};
}

// A live::Timer whose Start and Stop do nothing, so the connection's own timer never fires here;
// only the retry timer drives new attempts.
struct NoTimer : live::Timer {
  void Start() override {}
  void Stop() override {}
};

// Adapts a single-shot QTimer to live::OneShotTimer; the fixture connects its timeout to
// OnRetryDue, so each StartOnce leads to at most one retry.
struct QtOneShot : live::OneShotTimer {
  QtOneShot() { timer.setSingleShot(true); }
  void StartOnce(std::int64_t ms) override { timer.start(static_cast<int>(ms)); }
  void Stop() override { timer.stop(); }
  QTimer timer;
};

// The live road, its connection and the socket wired as the main window wires them.
struct Reconnect : testing::Test {
  // The clock is started first because every callback hands clock.elapsed() to the connection as
  // the current time; received bytes go to the station, and socket changes go to the connection.
  Reconnect() {
    clock.start();
    station.SetCaptureFolder(dir.path().string());
    client.SetReceiver([this](std::string_view bytes) { station.OnLiveBytes(bytes); });
    client.SetListener([this] { connection.OnSocketChanged(clock.elapsed()); });
    // Runs before each connection attempt, so the station can drop a frame cut by the lost
    // connection instead of joining it to the new connection's first bytes.
    connection.SetBeforeConnect([this] { station.OnLiveConnectionStarted(); });
    QObject::connect(&retry.timer, &QTimer::timeout,
                     [this] { connection.OnRetryDue(clock.elapsed()); });
  }

  // Does what ticking the TCP client box does: the remote is set to the loopback port before the
  // toggle, so the toggle connects there.
  void Tick(bool checked, std::uint16_t port) {
    connection.SetRemote("127.0.0.1", port);
    connection.OnTcpClientToggled(checked, clock.elapsed());
  }

  // Counts every frame in every file of the capture folder by calling Next on a CaptureReader
  // until it returns false.
  int CapturedFrames() {
    int frames = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path().string())) {
      intake::CaptureReader reader(ReadFile(entry.path().string()), "");
      while (reader.Next())
        ++frames;
    }
    return frames;
  }

  TempFolder dir;
  QElapsedTimer clock;
  presentation::RecordingView view;
  presentation::FakeKeyState keys;
  presentation::NoTurns pump;
  intake::SystemClock utc;
  // Station and connection are declared after the members they are built from, because members are
  // initialised in declaration order.
  Station station{view, keys, pump, utc};
  live::TcpClient client;
  NoTimer timer;
  QtOneShot retry;
  live::LiveConnection connection{view, client, timer};
};

TEST_F(Reconnect, AServerStartedAgainIsFoundAndItsFramesReachHistoryAndCapture) {
  // Without this call the connection never schedules a retry, as the last test shows.
  connection.EnableReconnect(retry);
  std::uint16_t port = 0;
  {
    // Half a frame after the last one, then the server goes away.
    test_support::SimProcess first(Frames(3, "abort"));
    // The inner scope ends the first sim, so nothing listens on this port until the second one
    // starts.
    port = first.port();
    ASSERT_NE(port, 0);
    Tick(true, port);
    // A scheduled next attempt shows that the connection has noticed the loss.
    ASSERT_TRUE(WaitUntil([&] { return connection.next_attempt().has_value(); }));
    EXPECT_TRUE(first.Finished(5000));
  }
  // Three whole frames reach the history; the half frame after them does not.
  EXPECT_EQ(station.history().Count(), 3);
  EXPECT_EQ(view.status.rfind("Connection closed by 127.0.0.1:", 0), 0u) << view.status;
  // Nobody listens now: the attempts are refused and spaced out.
  ASSERT_TRUE(WaitUntil([&] { return connection.attempts() >= 2; }, 8000));
  EXPECT_NE(view.status.find("Connection refused by 127.0.0.1:"), std::string::npos);

  // The second sim is started on the port the first one used, so the retries, which keep the same
  // remote, can find it.
  test_support::SimProcess second(Frames(4), port);
  ASSERT_EQ(second.port(), port);
  ASSERT_TRUE(WaitUntil([&] { return station.history().Count() == 7; }, 15000));
  EXPECT_TRUE(second.Finished(5000));
  // The cut frame was never joined to the new connection's first bytes.
  EXPECT_EQ(std::count(view.dump.begin(), view.dump.end(), '\n'), 7);
  EXPECT_EQ(CapturedFrames(), 7);
  // Unticking stops the retries before the fixture is torn down.
  Tick(false, port);
}

TEST_F(Reconnect, UntickingStopsTheAttempts) {
  connection.EnableReconnect(retry);
  std::uint16_t port = 0;
  {
    test_support::SimProcess first(Frames(1));
    port = first.port();
    Tick(true, port);
    ASSERT_TRUE(WaitUntil([&] { return connection.next_attempt().has_value(); }));
  }
  Tick(false, port);
  // Unticking cancels the retry that was already scheduled.
  EXPECT_FALSE(retry.timer.isActive());
  test_support::SimProcess second(Frames(1), port);
  ASSERT_EQ(second.port(), port);
  // The predicate is never true, so this only lets 2500 ms pass, long enough for an attempt to
  // happen if one were still due.
  WaitUntil([] { return false; }, 2500);
  EXPECT_EQ(connection.attempts(), 0);
  EXPECT_EQ(client.State(), live::SocketState::Closed);
  EXPECT_EQ(station.history().Count(), 1);
}

TEST_F(Reconnect, WithoutReconnectionALostConnectionStaysLost) {
  std::uint16_t port = 0;
  {
    test_support::SimProcess first(Frames(1));
    port = first.port();
    Tick(true, port);
    // PeerClosing is the state the socket is in once the server has closed its end.
    ASSERT_TRUE(WaitUntil([&] { return client.State() == live::SocketState::PeerClosing; }));
  }
  test_support::SimProcess second(Frames(1), port);
  ASSERT_EQ(second.port(), port);
  WaitUntil([] { return false; }, 2500);
  // Without reconnection the socket stays in PeerClosing even after a server is listening again.
  EXPECT_EQ(client.State(), live::SocketState::PeerClosing);
  EXPECT_FALSE(connection.next_attempt().has_value());
  EXPECT_EQ(station.history().Count(), 1);
}

}  // namespace
}  // namespace orvante::station
