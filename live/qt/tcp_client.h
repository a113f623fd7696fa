#pragma once

#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <functional>
#include <string_view>

#include "live/qt/socket_states.h"
#include "live/tcp_socket.h"

namespace orvante::live {

// Winsock1: the live road's client socket over QTcpSocket. Every readyRead hands all
// pending bytes (at most kReadBufferSize), unchanged, to the receiver.
class TcpClient : public QObject, public TcpSocket {
  Q_OBJECT

 public:
  using Receiver = std::function<void(std::string_view bytes)>;
  using Listener = std::function<void()>;
  // Bytes held at most between two reads.
  static constexpr qint64 kReadBufferSize = 16 * 1024;

  explicit TcpClient(QObject* parent = nullptr);
  // The socket, destroyed last, reports nothing to members already gone.
  ~TcpClient() override { socket_.disconnect(this); }

  void SetReceiver(Receiver receiver) { receiver_ = std::move(receiver); }
  // Called after every change of State() or Failure() the socket makes by itself.
  void SetListener(Listener listener) { listener_ = std::move(listener); }

  void SetRemote(const std::string& host, std::uint16_t port) override;
  void Connect() override;
  void Close() override;
  SocketState State() const override;
  SocketFailure Failure() const override { return failure_.failure(); }

  QTcpSocket& socket() { return socket_; }

 private:
  void OnReadyRead();
  void OnError(QAbstractSocket::SocketError error);
  void Notify();

  QTcpSocket socket_;
  QString host_;
  std::uint16_t port_ = 0;
  Receiver receiver_;
  Listener listener_;
  // Set while Connect() or Close() runs: the changes they make are the caller's own.
  bool acting_ = false;
  LastFailure failure_;
};

}  // namespace orvante::live
