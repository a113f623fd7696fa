#pragma once

#include <cstdint>
#include <string>

namespace orvante::live {

// The socket states 0 to 9 as the connection line numbers them.
enum class SocketState : int {
  Closed = 0,
  Open = 1,
  Listening = 2,
  ConnectionPending = 3,
  ResolvingHost = 4,
  HostResolved = 5,
  Connecting = 6,
  Connected = 7,
  PeerClosing = 8,
  Error = 9,
};

// Why the last connection attempt or connection ended.
enum class SocketFailure {
  None,
  Refused,
  HostNotFound,
  TimedOut,
  ClosedByPeer,
  Other,
};

// The state a failure leaves a client in until the next attempt: PeerClosing when the other
// end closed the connection (or the device went away), Error for any other failure.
constexpr SocketState StateAfter(SocketFailure failure) {
  switch (failure) {
    case SocketFailure::None:
      return SocketState::Closed;
    case SocketFailure::ClosedByPeer:
      return SocketState::PeerClosing;
    default:
      return SocketState::Error;
  }
}

// The client socket of the live road. Received bytes are handed on by the implementation.
class TcpSocket {
 public:
  virtual ~TcpSocket() = default;
  virtual void SetRemote(const std::string& host, std::uint16_t port) = 0;
  // One connection attempt to the remote set before; no retry.
  virtual void Connect() = 0;
  virtual void Close() = 0;
  // A refused, unreachable or failed connection stays Error, and one closed by the peer
  // stays PeerClosing, until Close() or the next Connect().
  virtual SocketState State() const = 0;
  // The failure behind Error or PeerClosing; None otherwise.
  virtual SocketFailure Failure() const { return SocketFailure::None; }
};

}  // namespace orvante::live
