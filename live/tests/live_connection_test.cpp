/*
 * Tests LiveConnection with a fake socket whose state and failure the test sets directly, a
 * refresh timer flag, a retry timer that records each delay, and a view that records what it is
 * given. No real time passes: each call gets the SteadyMs value the test chooses, so back-off
 * delays and due times can be checked exactly. Covers the look of each state, ticking and
 * unticking the box, requests that cannot be made, reconnection delays, and the status texts for
 * TCP and serial failures.
 */
#include "live/live_connection.h"

#include <gtest/gtest.h>

#include <vector>

#include "presentation/tests/recording_view.h"

namespace orvante::live {
namespace {

using presentation::RecordingView;
using presentation::Rgb;

// Connect() only counts and moves to Connecting; the test itself decides whether the connection is
// made or fails.
class FakeSocket : public TcpSocket {
 public:
  void SetRemote(const std::string& h, std::uint16_t p) override {
    host = h;
    port = p;
  }
  void Connect() override {
    ++connects;
    state = SocketState::Connecting;
  }
  void Close() override { state = SocketState::Closed; }
  SocketState State() const override { return state; }
  SocketFailure Failure() const override { return failure; }

  // Gives the same state that StateAfter gives a real client: PeerClosing for ClosedByPeer, Error
  // otherwise.
  void Fail(SocketFailure why) {
    failure = why;
    state = why == SocketFailure::ClosedByPeer ? SocketState::PeerClosing : SocketState::Error;
  }

  std::string host;
  std::uint16_t port = 0;
  int connects = 0;
  SocketState state = SocketState::Closed;
  SocketFailure failure = SocketFailure::None;
};

class FakeOneShot : public OneShotTimer {
 public:
  // Each delay is kept in order; running tells whether an attempt is waiting.
  void StartOnce(std::int64_t ms) override {
    delays.push_back(ms);
    running = true;
  }
  void Stop() override { running = false; }
  std::vector<std::int64_t> delays;
  bool running = false;
};

class FakeTimer : public Timer {
 public:
  void Start() override { running = true; }
  void Stop() override { running = false; }
  bool running = true;  // the timer runs from start-up
};

// Reconnection is left off here, so a failure is only reported.
struct Connection : testing::Test {
  RecordingView view;
  FakeSocket socket;
  FakeTimer timer;
  LiveConnection live{view, socket, timer};
};

// The index is the state's enum value 0 to 9. Grey is only for Closed, green only for Connected,
// red only for Error, and every other state is yellow.
TEST(LookOf, TextsAndLampsOfTheTenStates) {
  const Rgb grey{192, 192, 192}, yellow{255, 255, 0}, green{0, 255, 0}, red{255, 0, 0};
  const struct {
    const char* text;
    Rgb lamp;
  } expected[] = {{"Closed", grey},
                  {"Open", yellow},
                  {"Listening", yellow},
                  {"Connection pending", yellow},
                  {"Resolving host", yellow},
                  {"Host resolved", yellow},
                  {"Connecting", yellow},
                  {"Connected", green},
                  {"Peer is closing the connection", yellow},
                  {"Error", red}};
  for (int state = 0; state <= 9; ++state) {
    const WinsockStateLook look = LookOf(static_cast<SocketState>(state));
    EXPECT_STREQ(look.text, expected[state].text);
    EXPECT_EQ(look.lamp, expected[state].lamp) << state;
  }
}

TEST_F(Connection, TickingConnectsClearsTheDumpAndLeavesTheLineToTheTimer) {
  live.SetRemote("127.0.0.1", 8001);
  view.dump = "old line\r\n";
  view.connection_state = "[127.0.0.1:8001]";
  // Stopped first, so the check below shows that ticking starts the timer.
  timer.running = false;
  live.OnTcpClientToggled(true);
  EXPECT_EQ(socket.connects, 1);
  EXPECT_EQ(socket.host, "127.0.0.1");
  EXPECT_EQ(socket.port, 8001);
  EXPECT_TRUE(timer.running);
  EXPECT_EQ(view.dump, "");
  EXPECT_EQ(view.connection_state, "[127.0.0.1:8001]");  // the next tick shows the state

  live.OnStateTimerTick();
  EXPECT_EQ(view.connection_state, "Connecting");
  socket.state = SocketState::Connected;
  live.OnStateTimerTick();
  EXPECT_EQ(view.connection_state, "Connected");
  EXPECT_EQ(view.lamp, (Rgb{0, 255, 0}));
}

TEST_F(Connection, UntickingClosesShowsClosedAtOnceAndStopsTheTimer) {
  live.SetRemote("localhost", 8001);
  live.OnTcpClientToggled(true);
  socket.state = SocketState::Error;
  live.OnStateTimerTick();
  EXPECT_EQ(view.lamp, (Rgb{255, 0, 0}));
  view.dump = "kept\r\n";
  live.OnTcpClientToggled(false);
  EXPECT_EQ(view.connection_state, "Closed");
  EXPECT_EQ(view.lamp, (Rgb{192, 192, 192}));
  EXPECT_FALSE(timer.running);
  EXPECT_EQ(view.dump, "kept\r\n");
}

// A missing or empty server, or a port that is missing or outside 1 to 65535, stops the request
// before the socket is asked to connect. Error is shown at once, the status line gives the reason,
// and the timer still runs.
TEST_F(Connection, ARequestThatCannotBeMadeShowsErrorAndWhy) {
  const char* bad_port =
      "Cannot connect: TCP_PORT in conf.ini is missing or not a port number (1 to 65535)";
  const struct {
    std::optional<std::string> server;
    std::optional<int> port;
    const char* status;
  } cases[] = {
      {std::nullopt, 8001, "Cannot connect: no TCP_SERVER in conf.ini"},
      {"", 8001, "Cannot connect: no TCP_SERVER in conf.ini"},
      {"127.0.0.1", std::nullopt, bad_port},
      {"127.0.0.1", 0, bad_port},
      {"127.0.0.1", 70000, bad_port},
  };
  for (const auto& c : cases) {
    live.SetRemote(c.server, c.port);
    live.OnTcpClientToggled(true);
    EXPECT_EQ(socket.connects, 0);
    EXPECT_EQ(view.status, c.status);
    EXPECT_EQ(view.connection_state, "Error");
    EXPECT_EQ(view.lamp, (Rgb{255, 0, 0}));
    EXPECT_TRUE(timer.running);
    live.OnStateTimerTick();
    // The state timer reads the connection's own Error, not the socket's Closed, until the box is
    // unticked.
    EXPECT_EQ(view.connection_state, "Error");  // it stays until the box is unticked
    // Unticking each round clears the Error, so the next case starts from Closed.
    live.OnTcpClientToggled(false);
    EXPECT_EQ(view.connection_state, "Closed");
  }
}

struct Reconnecting : Connection {
  Reconnecting() {
    live.SetRemote("127.0.0.1", 8001);
    live.EnableReconnect(retry);
    live.SetBeforeConnect([this] { ++resets; });
  }
  // The socket fails at now; the retry timer fires when it is due.
  void FailAndRetry(SocketFailure why, SteadyMs& now) {
    socket.Fail(why);
    live.OnSocketChanged(now);
    ASSERT_TRUE(live.next_attempt().has_value());
    now = *live.next_attempt();
    live.OnRetryDue(now);
  }
  FakeOneShot retry;
  int resets = 0;
};

// Delays double from 1000: 2000, 4000, 8000, 16000 and 32000; the next would be 64000, which is
// capped at 60000 and stays there. The tick plus 9 retries make 10 connects, each after a reset.
TEST_F(Reconnecting, DelaysDoubleFromOneSecondToAMinuteWithoutLimit) {
  SteadyMs now = 5000;
  live.OnTcpClientToggled(true, now);
  EXPECT_EQ(socket.connects, 1);
  for (int i = 0; i < 9; ++i)
    FailAndRetry(SocketFailure::Refused, now);
  EXPECT_EQ(retry.delays,
            (std::vector<std::int64_t>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
  EXPECT_EQ(socket.connects, 10);
  EXPECT_EQ(resets, 10);  // the road forgets a partial frame before every attempt
  EXPECT_EQ(live.attempts(), 9);
  // 5000 + 63000 for the six doubling delays + 180000 for three capped ones = 248000.
  EXPECT_EQ(now, 5000 + 1000 + 2000 + 4000 + 8000 + 16000 + 32000 + 3 * 60000);
  EXPECT_EQ(view.status, "Connection refused by 127.0.0.1:8001; next attempt in 60 s");
}

// After two refusals the next delay would be 4000. A made connection sets attempts back to 0 and
// the delay back to 1000, and state_since takes the time of the change.
TEST_F(Reconnecting, AConnectionMadeStartsAgainAtOneSecond) {
  SteadyMs now = 0;
  live.OnTcpClientToggled(true, now);
  FailAndRetry(SocketFailure::Refused, now);
  FailAndRetry(SocketFailure::Refused, now);
  socket.state = SocketState::Connected;
  socket.failure = SocketFailure::None;
  live.OnSocketChanged(now + 10);
  EXPECT_EQ(live.attempts(), 0);
  EXPECT_EQ(live.state(), SocketState::Connected);
  EXPECT_EQ(live.state_since(), now + 10);
  FailAndRetry(SocketFailure::ClosedByPeer, now);
  EXPECT_EQ(retry.delays.back(), 1000);
  EXPECT_EQ(view.status, "Connection closed by 127.0.0.1:8001; next attempt in 1 s");
}

// The first report schedules the attempt at 10 + 1000 = 1010. The same failure reported again at
// 20 adds no second attempt and does not move the due time.
TEST_F(Reconnecting, OneFailureSeenTwiceSchedulesOneAttempt) {
  live.OnTcpClientToggled(true, 0);
  socket.Fail(SocketFailure::ClosedByPeer);
  live.OnSocketChanged(10);
  live.OnSocketChanged(20);  // the socket reports the error and then its new state
  EXPECT_EQ(retry.delays.size(), 1u);
  EXPECT_EQ(live.next_attempt(), 1010);
}

// The station window's "Connect now": the waiting attempt is made at once; the reason of
// the failure is kept for the window until a connection is made.
TEST_F(Reconnecting, ConnectNowMakesTheWaitingAttemptAtOnceAndTheReasonStaysUntilConnected) {
  live.OnTcpClientToggled(true, 0);
  // With nothing waiting, ConnectNow changes nothing: still only the tick's connect.
  live.ConnectNow(5);  // nothing waits: nothing happens
  EXPECT_EQ(socket.connects, 1);
  socket.Fail(SocketFailure::Refused);
  live.OnSocketChanged(10);
  EXPECT_EQ(live.last_failure(), "Connection refused by 127.0.0.1:8001");
  ASSERT_TRUE(retry.running);
  // The waiting attempt is made at once: the retry timer stops, next_attempt is cleared, and it
  // counts as attempt 1.
  live.ConnectNow(20);
  EXPECT_EQ(socket.connects, 2);
  EXPECT_FALSE(retry.running);
  EXPECT_FALSE(live.next_attempt().has_value());
  EXPECT_EQ(live.attempts(), 1);
  EXPECT_EQ(live.last_failure(), "Connection refused by 127.0.0.1:8001");
  socket.state = SocketState::Connected;
  socket.failure = SocketFailure::None;
  live.OnSocketChanged(30);
  EXPECT_EQ(live.last_failure(), "");
}

TEST_F(Reconnecting, UntickingStopsTheWaitingAttempt) {
  live.OnTcpClientToggled(true, 0);
  socket.Fail(SocketFailure::Refused);
  live.OnSocketChanged(0);
  EXPECT_TRUE(retry.running);
  live.OnTcpClientToggled(false, 100);
  EXPECT_FALSE(retry.running);
  EXPECT_FALSE(live.next_attempt().has_value());
  // After unticking, no attempt is waiting, so a late retry event neither connects nor changes the
  // line.
  live.OnRetryDue(1000);  // a timer event already queued changes nothing
  EXPECT_EQ(socket.connects, 1);
  EXPECT_EQ(view.connection_state, "Closed");
}

TEST_F(Connection, WithoutReconnectAFailureIsReportedAndLeftAlone) {
  live.SetRemote("TNC.LOCAL", 8001);
  const std::pair<SocketFailure, const char*> cases[] = {
      {SocketFailure::Refused, "Connection refused by TNC.LOCAL:8001"},
      {SocketFailure::HostNotFound, "Host not found: TNC.LOCAL"},
      {SocketFailure::TimedOut, "Connection to TNC.LOCAL:8001 timed out"},
      {SocketFailure::Other, "Connection to TNC.LOCAL:8001 failed"},
  };
  // Each round ticks the box again: one connect per round, 4 in all, and without reconnection no
  // attempt is scheduled.
  for (const auto& [failure, text] : cases) {
    live.OnTcpClientToggled(true, 0);
    socket.Fail(failure);
    live.OnSocketChanged(10);
    EXPECT_EQ(view.status, text);
    EXPECT_FALSE(live.next_attempt().has_value());
    live.OnStateTimerTick();
    EXPECT_EQ(view.connection_state, "Error");
  }
  EXPECT_EQ(socket.connects, 4);

  // A server that ends the connection leaves the status line (the last capture) as it was.
  live.OnTcpClientToggled(true, 0);
  view.status = "kept";
  socket.Fail(SocketFailure::ClosedByPeer);
  live.OnSocketChanged(10);
  EXPECT_EQ(view.status, "kept");
  live.OnStateTimerTick();
  EXPECT_EQ(view.connection_state, "Peer is closing the connection");
}

}  // namespace
}  // namespace orvante::live

namespace orvante::live {
namespace {

// On a serial line only the device is required and the port is never checked; the texts name the
// serial TNC and its device, with the same delays of 1 s and then 2 s.
TEST_F(Reconnecting, ASerialLineNeedsOnlyItsDeviceAndSpeaksOfTheTnc) {
  live.UseSerialLine();
  live.SetRemote(std::nullopt, std::nullopt);
  live.OnTcpClientToggled(true, 0);
  EXPECT_EQ(view.status, "Cannot open the serial TNC: no SERIAL_PORT in conf.ini");
  EXPECT_EQ(socket.connects, 0);
  live.OnTcpClientToggled(false, 0);

  // No port: the speed is the line's own business.
  live.SetRemote("/dev/ttyUSB0", std::nullopt);
  SteadyMs now = 1000;
  live.OnTcpClientToggled(true, now);
  EXPECT_EQ(socket.host, "/dev/ttyUSB0");
  EXPECT_EQ(socket.connects, 1);
  FailAndRetry(SocketFailure::ClosedByPeer, now);
  EXPECT_EQ(view.status, "Serial TNC /dev/ttyUSB0 went away; next attempt in 1 s");
  FailAndRetry(SocketFailure::HostNotFound, now);
  EXPECT_EQ(view.status, "Serial TNC not found: /dev/ttyUSB0; next attempt in 2 s");
  EXPECT_EQ(socket.connects, 3);
}

TEST(SerialFailureText, NamesTheDevice) {
  // No failure gives an empty text.
  EXPECT_EQ(SerialFailureText(SocketFailure::None, "/dev/ttyUSB0"), "");
  EXPECT_EQ(SerialFailureText(SocketFailure::Refused, "/dev/ttyUSB0"),
            "No access to the serial TNC /dev/ttyUSB0 (permission denied)");
  EXPECT_EQ(SerialFailureText(SocketFailure::Other, "/dev/ttyS0"), "Serial TNC /dev/ttyS0 failed");
}

}  // namespace
}  // namespace orvante::live
