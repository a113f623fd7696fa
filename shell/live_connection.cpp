/*
 * Gives each socket state a text and lamp colour for the connection line, and runs the TCP client
 * box: a tick checks the configured server and port, asks the socket to connect, starts the
 * refresh timer and empties the dump, while an untick closes the socket. The toggle and
 * Winsock_State share request_failed_. While it is set, the line shows the red "Error" look
 * whatever the socket reports.
 */
#include "shell/live_connection.h"

#include <array>

namespace orvante::shell {
namespace {

constexpr presentation::Rgb kGrey{192, 192, 192};
constexpr presentation::Rgb kYellow{255, 255, 0};
constexpr presentation::Rgb kGreen{0, 255, 0};
constexpr presentation::Rgb kRed{255, 0, 0};

// By state number 0 to 9.
constexpr std::array<WinsockStateLook, 10> kLooks = {{
    {"Closed", kGrey},
    {"Open", kYellow},
    {"Listening", kYellow},
    {"Connection pending", kYellow},
    {"Resolving host", kYellow},
    {"Host resolved", kYellow},
    {"Connecting", kYellow},
    {"Connected", kGreen},
    {"Peer is closing the connection", kYellow},
    {"Error", kRed},
}};

}  // namespace

WinsockStateLook LookOf(intake::SocketState state) {
  const auto number = static_cast<std::size_t>(state);
  // Numbers past the table take the last entry, so an unknown state number such as 12 shows the
  // red "Error" look.
  return number < kLooks.size() ? kLooks[number] : kLooks[9];
}

void LiveConnection::SetRemote(std::optional<std::string> server, std::optional<int> port) {
  server_ = std::move(server);
  port_ = std::move(port);
}

void LiveConnection::OnTcpClientToggled(bool checked) {
  if (checked) {
    if (!server_ || server_->empty()) {
      request_failed_ = true;
      view_.SetStatus("Cannot connect: no TCP_SERVER in conf.ini");
    } else if (!port_ || *port_ < 1 || *port_ > 65535) {
      request_failed_ = true;
      view_.SetStatus(
          "Cannot connect: TCP_PORT in conf.ini is missing or not a port number (1 to 65535)");
    } else {
      request_failed_ = false;
      socket_.SetRemote(*server_, static_cast<std::uint16_t>(*port_));
      socket_.Connect();
    }
    // The timer runs even after a refused request, so each tick keeps repainting "Error" until the
    // box is unticked.
    timer_.Start();
    view_.ClearDump();
    if (request_failed_) Winsock_State();
  } else {
    socket_.Close();
    request_failed_ = false;
    // request_failed_ is cleared first, so the line shows the closed socket's own state rather
    // than "Error".
    Winsock_State();
    timer_.Stop();
  }
}

std::string LiveConnection::Winsock_State() {
  const WinsockStateLook look =
      LookOf(request_failed_ ? intake::SocketState::Error : socket_.State());
  view_.SetConnectionState(look.text, look.lamp);
  return look.text;
}

}  // namespace orvante::shell
