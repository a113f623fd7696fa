#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <map>
#include <vector>

namespace orvante::test_support {

// A small HTTP/1.1 server on 127.0.0.1 that records every complete request and answers as
// told: 200, 500, 400, or not at all (the connection stays open and silent).
class RecordingHttpServer {
 public:
  enum class Reply { kOk, kServerError, kBadRequest, kSilent };

  struct Request {
    QByteArray method;
    QByteArray path;
    QByteArray content_type;
    QByteArray user_agent;
    QByteArray body;
  };

  RecordingHttpServer() {
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        buffers_[socket];
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Read(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
          buffers_.erase(socket);
          socket->deleteLater();
        });
      }
    });
  }
  ~RecordingHttpServer() { Stop(); }

  // Listens on the given port (0: any free one); false when it cannot.
  bool Start(quint16 port = 0) {
    if (!server_.listen(QHostAddress::LocalHost, port)) return false;
    port_ = server_.serverPort();
    return true;
  }
  // Stops listening and drops every connection, as a server that went away.
  void Stop() {
    server_.close();
    for (auto& [socket, buffer] : std::map<QTcpSocket*, QByteArray>(buffers_)) {
      socket->disconnect();
      socket->abort();
      socket->deleteLater();
    }
    buffers_.clear();
  }

  void SetReply(Reply reply) { reply_ = reply; }
  quint16 port() const { return port_; }
  QByteArray Url(const char* path = "/api/telemetry/") const {
    return "http://127.0.0.1:" + QByteArray::number(port_) + path;
  }

  std::vector<Request> requests;
  // Called with every request as it is recorded, before it is answered.
  std::function<void(const Request&)> on_request;
  // When set, answers every request in place of the reply chosen with SetReply (or does not:
  // it may close the connection, trickle or flood).
  std::function<void(QTcpSocket*, const Request&)> answer;

 private:
  void Read(QTcpSocket* socket) {
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    for (;;) {
      const qsizetype header_end = buffer.indexOf("\r\n\r\n");
      if (header_end < 0) return;
      Request request;
      qsizetype length = 0;
      const QList<QByteArray> lines = buffer.left(header_end).split('\n');
      const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
      request.method = first.value(0);
      request.path = first.value(1);
      for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") length = value.toLongLong();
        if (name == "content-type") request.content_type = value;
        if (name == "user-agent") request.user_agent = value;
      }
      if (buffer.size() < header_end + 4 + length) return;
      request.body = buffer.mid(header_end + 4, length);
      buffer.remove(0, header_end + 4 + length);
      requests.push_back(request);
      if (on_request) on_request(request);
      if (answer) {
        answer(socket, request);
      } else {
        Answer(socket);
      }
      if (socket->state() != QAbstractSocket::ConnectedState) return;
    }
  }

  void Answer(QTcpSocket* socket) {
    QByteArray status;
    QByteArray body;
    switch (reply_) {
      case Reply::kOk:
        status = "200 OK";
        break;
      case Reply::kServerError:
        status = "500 Internal Server Error";
        body = "database busy";
        break;
      case Reply::kBadRequest:
        status = "400 Bad Request";
        body = "{\"frame\": [\"not a hex frame\"]}";
        break;
      case Reply::kSilent:
        return;
    }
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
  }

  QTcpServer server_;
  std::map<QTcpSocket*, QByteArray> buffers_;
  Reply reply_ = Reply::kOk;
  quint16 port_ = 0;
};

}  // namespace orvante::test_support
