#pragma once

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QThreadPool>
#include <QTimer>
#include <vector>

#include "web/page_answers.h"
#include "web/page_source.h"

namespace orvante::web {

// The station's read-only web page and JSON over HTTP, on Qt's network stack: every
// request is routed by the Qt-free rules (GET and HEAD of known paths, small requests),
// the JSON read from the page source on this thread, a series read on a worker thread, and
// live changes pushed to the page as Server-Sent Events, at most four times a second for
// the newest record and once a second for the report.
class WebServer : public QAbstractHttpServer {
  Q_OBJECT

 public:
  // The newest record is pushed this long after a change, so that a fast server's frames
  // reach the page a few times a second; the report once a second while a page listens.
  static constexpr int kLatestDelayMs = 250;
  static constexpr int kStationIntervalMs = 1000;
  // A page that lets this much of the event stream pile up is let go.
  static constexpr qint64 kMaxEventBacklog = 4 << 20;

  explicit WebServer(PageSource& source, QObject* parent = nullptr);
  ~WebServer() override;

  // Listens at address:port (port 0: any free one); gives the port, or 0 with error set.
  quint16 Listen(const QHostAddress& address, quint16 port, QString* error);
  // Pages listening to the event stream now.
  int EventClients() const { return static_cast<int>(event_clients_.size()); }

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  void Send(QTcpSocket* socket, const Answer& answer, bool head, bool keep_alive);
  void StartEvents(QTcpSocket* socket);
  void PushLatest();
  void PushStation();
  void PushToAll(const std::string& message);
  void DropClosedClients();

  PageSource& source_;
  QThreadPool series_pool_;
  std::vector<QPointer<QTcpSocket>> event_clients_;
  QTimer latest_timer_;
  QTimer station_timer_;
};

// "host:port" of WEB_LISTEN: a dotted IPv4 address, "localhost", or an IPv6 address in
// brackets, then a port from 1 to 65535. False, with the reason in error, for anything else.
bool ParseListenAddress(const QString& text, QHostAddress* address, quint16* port, QString* error);

}  // namespace orvante::web
