#include "live/qt/socket_states.h"

namespace orvante::live {

SocketState TableState(QAbstractSocket::SocketState state) {
  switch (state) {
    case QAbstractSocket::UnconnectedState:
      return SocketState::Closed;
    case QAbstractSocket::HostLookupState:
      return SocketState::ResolvingHost;
    case QAbstractSocket::ConnectingState:
      return SocketState::Connecting;
    case QAbstractSocket::ConnectedState:
      return SocketState::Connected;
    case QAbstractSocket::BoundState:
      return SocketState::Open;
    case QAbstractSocket::ListeningState:
      return SocketState::Listening;
    case QAbstractSocket::ClosingState:
      return SocketState::PeerClosing;
  }
  return SocketState::Error;
}

SocketFailure TableFailure(QAbstractSocket::SocketError error) {
  switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
      return SocketFailure::Refused;
    case QAbstractSocket::HostNotFoundError:
      return SocketFailure::HostNotFound;
    case QAbstractSocket::SocketTimeoutError:
      return SocketFailure::TimedOut;
    case QAbstractSocket::RemoteHostClosedError:
      return SocketFailure::ClosedByPeer;
    default:
      return SocketFailure::Other;
  }
}

SocketFailure TableFailure(QSerialPort::SerialPortError error, bool was_open) {
  switch (error) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
      return SocketFailure::None;
    // A device that is not there is opened again once it is back, as an unknown host is.
    case QSerialPort::DeviceNotFoundError:
      return SocketFailure::HostNotFound;
    case QSerialPort::PermissionError:
      return SocketFailure::Refused;
    // A pulled USB adapter gives a resource error; a line whose other end hung up (a
    // pseudo-terminal's TNC side closed) a read error. Either way the device is gone.
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
      return was_open ? SocketFailure::ClosedByPeer : SocketFailure::Other;
    default:
      return SocketFailure::Other;
  }
}

}  // namespace orvante::live
