#pragma once

#include <QAbstractSocket>
#include <QSerialPort>

#include "live/tcp_socket.h"

namespace orvante::live {

// Qt's socket and serial port on the table of socket states and failures, for the TCP
// client and the serial line alike.
SocketState TableState(QAbstractSocket::SocketState state);
SocketFailure TableFailure(QAbstractSocket::SocketError error);
// A serial line's error; was_open tells a line that went away from one that never opened.
// None for the errors that end nothing.
SocketFailure TableFailure(QSerialPort::SerialPortError error, bool was_open);

// The failure that ended a client's last attempt or connection. It outlasts the device's own
// state (a closed socket, a port no longer open) until the next Connect() or Close().
class LastFailure {
 public:
  void Set(SocketFailure failure) { failure_ = failure; }
  void Clear() { failure_ = SocketFailure::None; }
  SocketFailure failure() const { return failure_; }
  // The client's state while its device is down.
  SocketState DownState() const { return StateAfter(failure_); }

 private:
  SocketFailure failure_ = SocketFailure::None;
};

}  // namespace orvante::live
