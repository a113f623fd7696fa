#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "live/tcp_socket.h"
#include "presentation/view.h"

namespace orvante::live {

// Text and lamp colour of a socket state on the connection line.
struct WinsockStateLook {
  const char* text;
  presentation::Rgb lamp;
};
WinsockStateLook LookOf(SocketState state);

// Status line text for a failed or lost connection to host:port.
std::string FailureText(SocketFailure failure, const std::string& host, int port);

// Status line text for a serial TNC at device that could not be opened or went away.
std::string SerialFailureText(SocketFailure failure, const std::string& device);

// The one-second timer that refreshes the connection line.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual void Start() = 0;
  virtual void Stop() = 0;
};

// A timer that fires once, after the given delay, unless stopped before.
class OneShotTimer {
 public:
  virtual ~OneShotTimer() = default;
  virtual void StartOnce(std::int64_t milliseconds) = 0;
  virtual void Stop() = 0;
};

// Milliseconds of a monotonic clock, passed in by the caller.
using SteadyMs = std::int64_t;

// The monotonic clock now: the one place the window and the service read it.
SteadyMs SteadyNow();

// The "TCP client" box (Check5), the timer (Timer1) and the connection line (Label2 and the
// lamp Shape10) over the live road's socket. With reconnection on, a connection that fails
// or is lost while the box stays ticked is tried again after 1 s, then after twice the last
// delay up to 60 s, without limit; a connection that is made starts again at 1 s.
class LiveConnection {
 public:
  static constexpr SteadyMs kFirstDelay = 1000;
  static constexpr SteadyMs kLongestDelay = 60000;

  LiveConnection(presentation::View& view, TcpSocket& socket, Timer& timer)
      : view_(view), socket_(socket), timer_(timer) {}

  // TCP_SERVER and TCP_PORT from conf.ini (unset when it names none or no valid number);
  // checked when the box is ticked.
  void SetRemote(std::optional<std::string> server, std::optional<int> port);

  // The socket is a serial line (live/qt/serial_client.h): SetRemote's server is the
  // device (SERIAL_PORT) and its port is not looked at (the line has its speed already);
  // the status line speaks of the serial TNC.
  void UseSerialLine() { serial_ = true; }

  // RECONNECT=YES in conf.ini, with the timer that waits for the next attempt.
  void EnableReconnect(OneShotTimer& retry_timer) { retry_timer_ = &retry_timer; }
  bool reconnect_enabled() const { return retry_timer_ != nullptr; }

  // Called before every connection attempt, so that the live road forgets a partial frame.
  void SetBeforeConnect(std::function<void()> before_connect) {
    before_connect_ = std::move(before_connect);
  }

  // Ticked: connects, starts the timer and empties the dump; the next tick shows the state.
  // A connection that cannot be requested shows "Error" at once and says why in the status
  // line. Unticked: closes, stops any waiting reconnection, shows the state at once and
  // stops the timer.
  void OnTcpClientToggled(bool checked, SteadyMs now = 0);
  void OnStateTimerTick() { Winsock_State(); }

  // The socket changed its state by itself (connected, refused, lost, ...).
  void OnSocketChanged(SteadyMs now);
  // The retry timer fired.
  void OnRetryDue(SteadyMs now);
  // "Connect now": an attempt at once instead of the one waiting for its time.
  void ConnectNow(SteadyMs now);

  // Writes the current state's text and lamp colour to the connection line; gives the text.
  std::string Winsock_State();

  // What the station window shows of the connection.
  SocketState state() const;
  // When state() last changed, as far as this object was told.
  SteadyMs state_since() const { return state_since_; }
  // Reconnection attempts since the connection was last made (or the box ticked).
  int attempts() const { return attempts_; }
  // When the next attempt is due; unset when none waits.
  std::optional<SteadyMs> next_attempt() const { return next_attempt_; }
  // Why the last attempt or connection ended ("Connection refused by host:port"); empty
  // since the connection was last made.
  const std::string& last_failure() const { return last_failure_; }
  const std::optional<std::string>& server() const { return server_; }
  const std::optional<int>& port() const { return port_; }

 private:
  void Attempt(SteadyMs now);
  void Track(SteadyMs now);

  presentation::View& view_;
  TcpSocket& socket_;
  Timer& timer_;
  OneShotTimer* retry_timer_ = nullptr;
  std::function<void()> before_connect_;
  std::optional<std::string> server_;
  std::optional<int> port_;
  bool serial_ = false;
  bool request_failed_ = false;
  bool ticked_ = false;
  // A connection attempt or connection whose end has not been handled yet.
  bool pending_ = false;
  SteadyMs delay_ = kFirstDelay;
  int attempts_ = 0;
  std::optional<SteadyMs> next_attempt_;
  SocketState last_state_ = SocketState::Closed;
  SteadyMs state_since_ = 0;
  std::string last_failure_;
};

}  // namespace orvante::live
