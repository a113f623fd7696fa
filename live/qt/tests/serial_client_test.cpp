/*
 * Drives SerialClient against a pseudo-terminal TNC, then runs it under a LiveConnection whose
 * reconnection must reopen a device that was pulled and plugged back in. The fixture feeds every
 * chunk the client receives into one KISS deframer and keeps the octets of each whole frame. It
 * also records State() at every listener call, so a test can wait for the queued notification that
 * Connect() and line errors send.
 */
#include "live/qt/serial_client.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "intake/kiss.h"
#include "live/live_connection.h"
#include "presentation/tests/recording_view.h"
#include "tests/support/beacons.h"
#include "tests/support/event_loop.h"
#include "tests/support/pseudo_tnc.h"
#include "tests/support/temp_folder.h"

namespace orvante::live {
namespace {

using test_support::PseudoTnc;
using test_support::WaitUntil;

struct SerialLine : testing::Test {
  SerialLine() {
    // The deframer carries a partial frame over to the next chunk, so a frame spread over several
    // reads still comes out once.
    client.SetReceiver([this](std::string_view bytes) {
      deframer.Feed(bytes, [this](const intake::KissFrame& frame) {
        frames.emplace_back(frame.octets.begin(), frame.octets.end());
      });
    });
    client.SetListener([this] { states.push_back(client.State()); });
  }

  std::string Frames(int first, int count) {
    std::string bytes;
    for (int n = first; n < first + count; ++n) {
      bytes += intake::KissFrameOf(test_support::BeaconOctets(n));
    }
    return bytes;
  }

  test_support::TempFolder folder;
  // Each test builds a fresh fixture and so gets its own folder and device path for its PseudoTnc.
  std::string device = folder / "ttyTNC";
  SerialClient client;
  intake::KissDeframer deframer;
  std::vector<std::string> frames;
  std::vector<SocketState> states;
};

TEST_F(SerialLine, FramesWrittenAt9600BaudArriveWhole) {
  PseudoTnc tnc(device);
  client.SetDevice(device, 9600);
  client.Connect();
  // Connect() reports its outcome through a queued call, so nothing is recorded until WaitUntil
  // runs the event loop.
  ASSERT_TRUE(WaitUntil([this] { return !states.empty(); }));
  ASSERT_EQ(client.State(), SocketState::Connected);
  EXPECT_EQ(client.Failure(), SocketFailure::None);

  tnc.Send(Frames(1, 3), 9600);
  ASSERT_TRUE(WaitUntil([this] { return frames.size() == 3; }));
  for (int n = 1; n <= 3; ++n)
    EXPECT_EQ(frames[static_cast<std::size_t>(n - 1)], test_support::BeaconOctets(n));
  client.Close();
  EXPECT_EQ(client.State(), SocketState::Closed);
}

TEST_F(SerialLine, AVanishedDeviceEndsTheLineAndAnAbsentOneCannotBeOpened) {
  PseudoTnc tnc(device);
  client.SetDevice(device, 9600);
  client.Connect();
  ASSERT_TRUE(WaitUntil([this] { return client.State() == SocketState::Connected; }));
  // Pulling the device while it is open gives a resource or read error, which TableFailure turns
  // into ClosedByPeer; State() then shows PeerClosing.
  tnc.Pull();
  ASSERT_TRUE(WaitUntil([this] { return client.State() == SocketState::PeerClosing; }))
      << static_cast<int>(client.State());
  EXPECT_EQ(client.Failure(), SocketFailure::ClosedByPeer);

  states.clear();
  // Opening a device that is gone fails inside Connect(), so the next lines can check Error and
  // HostNotFound without waiting. The listener is still only told later.
  client.Connect();
  EXPECT_EQ(client.State(), SocketState::Error);
  EXPECT_EQ(client.Failure(), SocketFailure::HostNotFound);
  EXPECT_TRUE(WaitUntil([this] { return !states.empty(); })) << "the failure is told";
}

// Stands in for the refresh timer; this test reads the connection's state directly instead of the
// connection line.
class NoTimer : public Timer {
 public:
  void Start() override {}
  void Stop() override {}
};

// A real single-shot QTimer, so each retry fires from the event loop after its actual delay.
class QtOneShot : public OneShotTimer {
 public:
  explicit QtOneShot(std::function<void()> due) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, std::move(due));
  }
  void StartOnce(std::int64_t milliseconds) override {
    timer_.start(static_cast<int>(milliseconds));
  }
  void Stop() override { timer_.stop(); }

 private:
  QTimer timer_;
};

TEST_F(SerialLine, TheLiveConnectionOpensTheDeviceAgainOnceItIsBack) {
  presentation::RecordingView view;
  NoTimer refresh;
  LiveConnection connection(view, client, refresh);
  // Declared after the connection, so it is destroyed first, and its callback never reaches a
  // connection that is already gone.
  QtOneShot retry([&] { connection.OnRetryDue(SteadyNow()); });
  connection.UseSerialLine();
  connection.EnableReconnect(retry);
  connection.SetBeforeConnect([this] { deframer.Reset(); });
  // Replaces the fixture's listener, so every change of the line now goes to the connection, which
  // schedules the retries.
  client.SetListener([&] { connection.OnSocketChanged(SteadyNow()); });
  client.SetDevice(device, 9600);
  // The serial line needs only its device; the speed was already given to SetDevice.
  connection.SetRemote(device, std::nullopt);

  PseudoTnc tnc(device);
  connection.OnTcpClientToggled(true, SteadyNow());
  ASSERT_TRUE(WaitUntil([&] { return connection.state() == SocketState::Connected; }));
  tnc.Send(Frames(1, 2), 9600);
  ASSERT_TRUE(WaitUntil([this] { return frames.size() == 2; }));

  // Pulled in the middle of a frame: the part sent is forgotten on reconnection.
  tnc.Send(Frames(3, 1).substr(0, 100), 9600);
  // The device goes away after 100 bytes of frame 3. The before-connect hook resets the deframer,
  // so this part is dropped rather than joined to the next frame.
  tnc.Pull();
  ASSERT_TRUE(WaitUntil([&] { return connection.next_attempt().has_value(); }));
  EXPECT_NE(view.status.find("next attempt in 1 s"), std::string::npos) << view.status;
  // The first attempt finds no device and waits longer.
  ASSERT_TRUE(WaitUntil([&] { return connection.attempts() == 1 && connection.next_attempt(); }));
  EXPECT_EQ(client.Failure(), SocketFailure::HostNotFound);

  tnc.Plug();
  // A connection made starts the delays again.
  ASSERT_TRUE(WaitUntil(
      [&] { return connection.state() == SocketState::Connected && connection.attempts() == 0; },
      5000));
  tnc.Send(Frames(4, 2), 9600);
  ASSERT_TRUE(WaitUntil([this] { return frames.size() == 4; }));
  // Frame 4 lands right after frame 2, which shows the half frame 3 left nothing behind in the
  // deframer.
  EXPECT_EQ(frames[2], test_support::BeaconOctets(4));
  EXPECT_EQ(frames[3], test_support::BeaconOctets(5));
  connection.OnTcpClientToggled(false, SteadyNow());
}

}  // namespace
}  // namespace orvante::live
