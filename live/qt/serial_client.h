#pragma once

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <functional>
#include <string_view>

#include "live/qt/socket_states.h"
#include "live/tcp_socket.h"

namespace orvante::live {

// The live road's serial line to a hardware TNC speaking KISS (SERIAL_PORT, SERIAL_BAUD),
// behind the socket interface of the TCP client, so that its bytes take the live road as
// TCP bytes do. 8 data bits, no parity, 1 stop bit, no flow control. Open counts as
// Connected. A device that goes away (a USB adapter pulled out) ends the connection as a
// server closing it would (PeerClosing, ClosedByPeer), and opening a device that is not
// there fails as an unknown host does (Error, HostNotFound), so that the live connection's
// reconnection opens it again once it is back.
class SerialClient : public QObject, public TcpSocket {
  Q_OBJECT

 public:
  using Receiver = std::function<void(std::string_view bytes)>;
  using Listener = std::function<void()>;
  static constexpr qint64 kReadBufferSize = 16 * 1024;
  static constexpr int kDefaultBaud = 9600;

  explicit SerialClient(QObject* parent = nullptr);
  ~SerialClient() override { port_.disconnect(this); }

  void SetReceiver(Receiver receiver) { receiver_ = std::move(receiver); }
  // Called after every change of State() or Failure() the line makes by itself, and after
  // the outcome of Connect() (once Connect() has returned, as a socket's would come).
  void SetListener(Listener listener) { listener_ = std::move(listener); }

  void SetDevice(const std::string& device, int baud);
  // The device is host; port is no baud rate (SetDevice sets that) and is ignored.
  void SetRemote(const std::string& host, std::uint16_t port) override;
  void Connect() override;
  void Close() override;
  SocketState State() const override;
  SocketFailure Failure() const override { return failure_.failure(); }

  const QString& device() const { return device_; }
  int baud() const { return baud_; }

 private:
  void OnReadyRead();
  void OnError(QSerialPort::SerialPortError error);
  void NotifyLater();

  QSerialPort port_;
  QString device_;
  int baud_ = kDefaultBaud;
  Receiver receiver_;
  Listener listener_;
  LastFailure failure_;
};

}  // namespace orvante::live
