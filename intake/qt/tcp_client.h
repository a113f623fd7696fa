#pragma once

#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <functional>
#include <string_view>

#include "intake/tcp_socket.h"

namespace orvante::intake {

// Winsock1: the live road's client socket over QTcpSocket. Every readyRead hands all
// pending bytes (at most kReadBufferSize), unchanged, to the receiver.
class TcpClient : public QObject, public TcpSocket {
  Q_OBJECT

 public:
  using Receiver = std::function<void(std::string_view bytes)>;
  // Bytes held at most between two reads.
  static constexpr qint64 kReadBufferSize = 16 * 1024;

  explicit TcpClient(QObject* parent = nullptr);

  void SetReceiver(Receiver receiver) { receiver_ = std::move(receiver); }

  void SetRemote(const std::string& host, std::uint16_t port) override;
  void Connect() override;
  void Close() override;
  SocketState State() const override;

  QTcpSocket& socket() { return socket_; }

 private:
  void OnReadyRead();
  void OnError(QAbstractSocket::SocketError error);

  QTcpSocket socket_;
  QString host_;
  std::uint16_t port_ = 0;
  Receiver receiver_;
  // Set by an error since the last Connect() or Close(); it outlasts the socket's own state.
  SocketState failure_ = SocketState::Closed;
};

}  // namespace orvante::intake
