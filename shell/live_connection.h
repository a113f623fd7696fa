#pragma once

#include <optional>
#include <string>

#include "intake/tcp_socket.h"
#include "presentation/view.h"

namespace orvante::shell {

// Text and lamp colour of a socket state on the connection line.
struct WinsockStateLook {
  const char* text;
  presentation::Rgb lamp;
};
WinsockStateLook LookOf(intake::SocketState state);

// The one-second timer that refreshes the connection line.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual void Start() = 0;
  virtual void Stop() = 0;
};

// The "TCP client" box (Check5), the timer (Timer1) and the connection line (Label2 and the
// lamp Shape10) over the live road's socket.
class LiveConnection {
 public:
  LiveConnection(presentation::View& view, intake::TcpSocket& socket, Timer& timer)
      : view_(view), socket_(socket), timer_(timer) {}

  // TCP_SERVER and TCP_PORT from conf.ini (unset when it names none or no valid number);
  // checked when the box is ticked.
  void SetRemote(std::optional<std::string> server, std::optional<int> port);

  // Ticked: connects, starts the timer and empties the dump; the next tick shows the state.
  // A connection that cannot be requested shows "Error" at once and says why in the status
  // line. Unticked: closes, shows the state at once and stops the timer.
  void OnTcpClientToggled(bool checked);
  void OnStateTimerTick() { Winsock_State(); }

  // Writes the current state's text and lamp colour to the connection line; gives the text.
  std::string Winsock_State();

 private:
  presentation::View& view_;
  intake::TcpSocket& socket_;
  Timer& timer_;
  std::optional<std::string> server_;
  std::optional<int> port_;
  bool request_failed_ = false;
};

}  // namespace orvante::shell
