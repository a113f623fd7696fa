/*
 * Runs TcpClient against real localhost sockets: a port nobody listens on, and a KISS simulator
 * process. The receiver joins every chunk and counts reads, so a test can check that the bytes
 * arrive whole and in order, whatever the chunking.
 */
#include "live/qt/tcp_client.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <string>

#include "tests/support/sim_process.h"
#include "tools/kiss_simulator.h"

namespace orvante::live {
namespace {

using test_support::SimProcess;
using test_support::WaitUntil;
using tools::DeliveryMode;

// Takes a port the system has just assigned on localhost; once the server is destroyed nothing
// listens there, so a connection to it is refused.
std::uint16_t UnusedPort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost);
  return server.serverPort();  // closed again when server goes
}

// The simulator's writes for count frames in the given mode, joined into one string to compare
// with what the client received.
std::string Expected(DeliveryMode mode, long long count) {
  tools::SimulatorOptions options;
  options.mode = mode;
  std::string bytes;
  for (const std::string& write : tools::SimulatorWrites(options, 0, count))
    bytes += write;
  return bytes;
}

struct Client : testing::Test {
  Client() {
    client.SetReceiver([this](std::string_view bytes) {
      received += bytes;
      ++reads;
    });
  }
  TcpClient client;
  std::string received;
  int reads = 0;
};

TEST_F(Client, RefusedConnectionIsAnErrorUntilClosed) {
  client.SetRemote("127.0.0.1", UnusedPort());
  client.Connect();
  EXPECT_TRUE(WaitUntil([&] { return client.State() == SocketState::Error; }));
  // Runs any pending events once more, to show that the client does not leave Error by itself.
  QCoreApplication::processEvents();
  EXPECT_EQ(client.State(), SocketState::Error);  // no reconnect by itself
  client.Close();
  EXPECT_EQ(client.State(), SocketState::Closed);
}

TEST_F(Client, HandsOnEveryByteAndShowsThePeersClose) {
  SimProcess sim({QStringLiteral("--count"), QStringLiteral("20"), QStringLiteral("--rate"),
                  QStringLiteral("400"), QStringLiteral("--mode"), QStringLiteral("split")});
  ASSERT_NE(sim.port(), 0);
  client.SetRemote("127.0.0.1", sim.port());
  client.Connect();
  // Right after Connect() the socket is already on its way (looking up or connecting), not Closed.
  EXPECT_NE(client.State(), SocketState::Closed);
  ASSERT_TRUE(WaitUntil([&] {
    return client.State() == SocketState::Connected || client.State() == SocketState::PeerClosing;
  }));
  EXPECT_TRUE(WaitUntil([&] { return client.State() == SocketState::PeerClosing; }));
  EXPECT_EQ(received, Expected(DeliveryMode::Split, 20));
  // More than one read means the bytes came in several chunks and were joined in order.
  EXPECT_GT(reads, 1);
  EXPECT_TRUE(sim.Finished(5000));
  client.Close();
  EXPECT_EQ(client.State(), SocketState::Closed);
}

TEST_F(Client, ConnectedWhileTheServerSends) {
  SimProcess sim({QStringLiteral("--count"), QStringLiteral("3"), QStringLiteral("--rate"),
                  QStringLiteral("2")});
  ASSERT_NE(sim.port(), 0);
  client.SetRemote("127.0.0.1", sim.port());
  client.Connect();
  EXPECT_TRUE(WaitUntil([&] { return client.State() == SocketState::Connected; }));
  client.Close();
  EXPECT_EQ(client.State(), SocketState::Closed);
}

}  // namespace
}  // namespace orvante::live
