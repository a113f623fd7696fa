/*
 * Adapts QTcpSocket to the live road's socket interface. Each readyRead hands every pending byte
 * to the receiver. Errors are kept in a LastFailure, so State() can still tell refused from lost
 * once the socket is unconnected again. State changes reach the listener unless Connect() or
 * Close() made them.
 */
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
  // Only abort() is bracketed: its drop to unconnected is the caller's own doing and is not
  // reported, while changes after connectToHost() are.
  acting_ = true;
  socket_.abort();
  failure_.Clear();
  acting_ = false;
  socket_.connectToHost(host_, port_);
}

void TcpClient::Close() {
  acting_ = true;
  socket_.abort();
  failure_.Clear();
  acting_ = false;
}

void TcpClient::Notify() {
  if (!acting_ && listener_) listener_();
}

SocketState TcpClient::State() const {
  // Unconnected alone cannot tell closed from failed, so the kept failure decides: None gives
  // Closed, ClosedByPeer gives PeerClosing, and any other failure gives Error.
  if (socket_.state() == QAbstractSocket::UnconnectedState) return failure_.DownState();
  return TableState(socket_.state());
}

void TcpClient::OnReadyRead() {
  const QByteArray bytes = socket_.readAll();
  if (receiver_ && !bytes.isEmpty()) {
    receiver_(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  }
}

void TcpClient::OnError(QAbstractSocket::SocketError error) {
  failure_.Set(TableFailure(error));
  Notify();
}

}  // namespace orvante::live
