#include "live/qt/serial_client.h"

#include <QMetaObject>

namespace orvante::live {

SerialClient::SerialClient(QObject* parent) : QObject(parent) {
  port_.setObjectName(QStringLiteral("SerialTnc"));
  // A TNC faster than the program is held back by the line instead of filling memory.
  port_.setReadBufferSize(kReadBufferSize);
  connect(&port_, &QSerialPort::readyRead, this, &SerialClient::OnReadyRead);
  connect(&port_, &QSerialPort::errorOccurred, this, &SerialClient::OnError);
}

void SerialClient::SetDevice(const std::string& device, int baud) {
  SetRemote(device, 0);
  baud_ = baud > 0 ? baud : kDefaultBaud;
}

void SerialClient::SetRemote(const std::string& host, std::uint16_t) {
  device_ = QString::fromLocal8Bit(host.data(), static_cast<qsizetype>(host.size()));
}

void SerialClient::Connect() {
  Close();
  port_.setPortName(device_);
  if (port_.open(QIODevice::ReadOnly)) {
    port_.setBaudRate(baud_);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    // Bytes the line held before it was opened belong to no frame of this connection.
    port_.clear(QSerialPort::Input);
  }
  NotifyLater();
}

void SerialClient::Close() {
  const QSignalBlocker quiet(port_);
  if (port_.isOpen()) port_.close();
  port_.clearError();
  failure_.Clear();
}

SocketState SerialClient::State() const {
  if (port_.isOpen()) return SocketState::Connected;
  return failure_.DownState();
}

void SerialClient::NotifyLater() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (listener_) listener_();
      },
      Qt::QueuedConnection);
}

void SerialClient::OnReadyRead() {
  const QByteArray bytes = port_.readAll();
  if (receiver_ && !bytes.isEmpty()) {
    receiver_(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  }
}

void SerialClient::OnError(QSerialPort::SerialPortError error) {
  const bool was_open = port_.isOpen();
  const SocketFailure failure = TableFailure(error, was_open);
  if (failure == SocketFailure::None) return;
  failure_.Set(failure);
  if (was_open) {
    // Read what the line still holds before letting the device go.
    OnReadyRead();
    const QSignalBlocker quiet(port_);
    port_.close();
  }
  NotifyLater();
}

}  // namespace orvante::live
