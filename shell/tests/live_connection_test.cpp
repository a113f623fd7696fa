/*
 * Tests LiveConnection against a fake socket, a fake timer and a recording view. They check the
 * text and lamp colour for each of the ten socket states. Ticking the box must connect, start the
 * timer and clear the dump, while the state text waits for the next timer tick. Unticking must
 * close, show Closed at once and stop the timer. A missing or bad server or port must show Error
 * and a reason without calling Connect.
 */
#include "shell/live_connection.h"

#include <gtest/gtest.h>

#include "presentation/tests/recording_view.h"

namespace orvante::shell {
namespace {

using intake::SocketState;
using presentation::RecordingView;
using presentation::Rgb;

// Records the remote and counts Connect calls. Tests then set state directly to mimic the socket's
// progress.
class FakeSocket : public intake::TcpSocket {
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

  std::string host;
  std::uint16_t port = 0;
  int connects = 0;
  SocketState state = SocketState::Closed;
};

class FakeTimer : public Timer {
 public:
  void Start() override { running = true; }
  void Stop() override { running = false; }
  bool running = true;  // the timer runs from start-up
};

struct Connection : testing::Test {
  RecordingView view;
  FakeSocket socket;
  FakeTimer timer;
  // Declared last, so it is built after the view, socket and timer it is given, since members are
  // initialised in declaration order.
  LiveConnection live{view, socket, timer};
};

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
  // Casts 0 to 9 to SocketState, so the table's order must match the enumerators' order.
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
  // The timer starts stopped so the check below proves that ticking starts it.
  timer.running = false;
  live.OnTcpClientToggled(true);
  EXPECT_EQ(socket.connects, 1);
  EXPECT_EQ(socket.host, "127.0.0.1");
  EXPECT_EQ(socket.port, 8001);
  EXPECT_TRUE(timer.running);
  EXPECT_EQ(view.dump, "");
  // The tick is what copies the socket state into the view; the first tick then shows Connecting.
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
  // Closing changes the display at once, with no tick needed, and leaves the dump as it was.
  live.OnTcpClientToggled(false);
  EXPECT_EQ(view.connection_state, "Closed");
  EXPECT_EQ(view.lamp, (Rgb{192, 192, 192}));
  EXPECT_FALSE(timer.running);
  EXPECT_EQ(view.dump, "kept\r\n");
}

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
  // Each case ends unticked, so the next case starts from Closed. The connects count stays 0
  // across all cases because none reaches Connect.
  for (const auto& c : cases) {
    live.SetRemote(c.server, c.port);
    live.OnTcpClientToggled(true);
    EXPECT_EQ(socket.connects, 0);
    EXPECT_EQ(view.status, c.status);
    EXPECT_EQ(view.connection_state, "Error");
    EXPECT_EQ(view.lamp, (Rgb{255, 0, 0}));
    // The timer still runs although no connection was attempted.
    EXPECT_TRUE(timer.running);
    live.OnStateTimerTick();
    EXPECT_EQ(view.connection_state, "Error");  // it stays until the box is unticked
    live.OnTcpClientToggled(false);
    EXPECT_EQ(view.connection_state, "Closed");
  }
}

}  // namespace
}  // namespace orvante::shell
