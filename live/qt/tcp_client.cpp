#include "live/qt/tcp_client.h"

namespace orvante::live {

TcpClient::TcpClient(QObject* parent) : QObject(parent) {
  socket_.setObjectName(QStringLiteral("Winsock1"));
  // A server faster than the program is held back by TCP instead of filling memory.
  socket_.setReadBufferSize(kReadBufferSize);
  connect(&socket_, &QTcpSocket::readyRead, this, &TcpClient::OnReadyRead);
  connect(&socket_, &QTcpSocket::errorOccurred, this, &TcpClient::OnError);
  connect(&socket_, &QTcpSocket::stateChanged, this, &TcpClient::Notify);
}

void TcpClient::SetRemote(const std::string& host, std::uint16_t port) {
  host_ = QString::fromLatin1(host.data(), static_cast<qsizetype>(host.size()));
  port_ = port;
}

void TcpClient::Connect() {
  acting_ = true;
  socket_.abort();
  failure_ = SocketState::Closed;
  failure_kind_ = SocketFailure::None;
  acting_ = false;
  socket_.connectToHost(host_, port_);
}

void TcpClient::Close() {
  acting_ = true;
  socket_.abort();
  failure_ = SocketState::Closed;
  failure_kind_ = SocketFailure::None;
  acting_ = false;
}

void TcpClient::Notify() {
  if (!acting_ && listener_) listener_();
}

SocketState TcpClient::State() const {
  if (failure_ != SocketState::Closed && socket_.state() == QAbstractSocket::UnconnectedState) {
    return failure_;
  }
  switch (socket_.state()) {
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

void TcpClient::OnReadyRead() {
  const QByteArray bytes = socket_.readAll();
  if (receiver_ && !bytes.isEmpty()) {
    receiver_(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  }
}

void TcpClient::OnError(QAbstractSocket::SocketError error) {
  failure_ = error == QAbstractSocket::RemoteHostClosedError ? SocketState::PeerClosing
                                                             : SocketState::Error;
  switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
      failure_kind_ = SocketFailure::Refused;
      break;
    case QAbstractSocket::HostNotFoundError:
      failure_kind_ = SocketFailure::HostNotFound;
      break;
    case QAbstractSocket::SocketTimeoutError:
      failure_kind_ = SocketFailure::TimedOut;
      break;
    case QAbstractSocket::RemoteHostClosedError:
      failure_kind_ = SocketFailure::ClosedByPeer;
      break;
    default:
      failure_kind_ = SocketFailure::Other;
      break;
  }
  Notify();
}

}  // namespace orvante::live
