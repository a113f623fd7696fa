#pragma once

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <memory>
#include <vector>

#include "web/page_answers.h"
#include "web/page_cache.h"
#include "web/page_source.h"

namespace orvante::web {

// Lives on the station's thread: keeps the page cache's JSON up to date from the page
// source. The newest record is made again shortly after a change (a fast server's frames
// cost a few JSON texts a second), the report when the web server asks for it.
class PagePublisher : public QObject {
  Q_OBJECT

 public:
  static constexpr int kLatestDelayMs = 100;

  PagePublisher(PageSource& source, PageCache& cache);
  ~PagePublisher() override;

  // Makes the report's JSON now.
  void RefreshStation();

 signals:
  void LatestChanged();
  void StationChanged();

 private:
  void RefreshLatest();

  PageSource& source_;
  PageCache& cache_;
  QTimer latest_timer_;
};

// The station's read-only web page and JSON over HTTP, on its own thread: every request is
// routed by the Qt-free rules (GET and HEAD of known paths, small requests); the station's
// JSON comes from the page cache, a series is read on a worker thread, and live changes
// are pushed to the page as Server-Sent Events, at most four times a second for the newest
// record and once a second for the report.
class WebServer : public QAbstractHttpServer {
  Q_OBJECT

 public:
  static constexpr int kLatestPushMs = 250;
  static constexpr int kStationIntervalMs = 1000;
  // A page that lets this much of the event stream pile up is let go.
  static constexpr qint64 kMaxEventBacklog = 4 << 20;

  // source gives the series (on worker threads); publisher lives on the station's thread.
  WebServer(PageSource& source, PageCache& cache, PagePublisher& publisher);
  ~WebServer() override;

  // Listens at address:port (port 0: any free one); gives the port, or 0 with error set.
  quint16 Listen(const QHostAddress& address, quint16 port, QString* error);

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  struct Waiting {
    QPointer<QTcpSocket> socket;
    bool head = false;
    bool keep_alive = false;
  };

  void Send(QTcpSocket* socket, const Answer& answer, bool head, bool keep_alive);
  void StartEvents(QTcpSocket* socket);
  bool StationFresh() const;
  void AskForStation();
  void OnStationChanged();
  void PushLatest();
  void PushToAll(const std::string& message);
  void DropClosedClients();

  PageSource& source_;
  PageCache& cache_;
  PagePublisher& publisher_;
  QThreadPool series_pool_;
  std::vector<QPointer<QTcpSocket>> event_clients_;
  std::vector<Waiting> waiting_for_station_;
  bool station_asked_ = false;
  QTimer latest_timer_;
  QTimer station_timer_;
};

// The web page of a station: the publisher on the calling (station's) thread, the server
// on a thread of its own, so that requests are answered while the station is busy.
class WebService {
 public:
  explicit WebService(PageSource& source);
  ~WebService();
  WebService(const WebService&) = delete;
  WebService& operator=(const WebService&) = delete;

  // Listens at address:port (port 0: any free one); gives the port, or 0 with error set.
  quint16 Start(const QHostAddress& address, quint16 port, QString* error);

 private:
  PageCache cache_;
  PagePublisher publisher_;
  QThread thread_;
  std::unique_ptr<WebServer> server_;
};

// "host:port" of WEB_LISTEN: a dotted IPv4 address, "localhost", or an IPv6 address in
// brackets, then a port (0: any free one). False, with the reason in error, for anything
// else.
bool ParseListenAddress(const QString& text, QHostAddress* address, quint16* port, QString* error);

}  // namespace orvante::web
