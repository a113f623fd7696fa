#include "web/qt/web_server.h"

#include <QDateTime>
#include <QHttpServerRequest>
#include <QTcpServer>
#include <QUrl>

#include "web/page_answers.h"
#include "web/page_json.h"

namespace orvante::web {
namespace {

std::string MethodName(QHttpServerRequest::Method method) {
  switch (method) {
    case QHttpServerRequest::Method::Get:
      return "GET";
    case QHttpServerRequest::Method::Head:
      return "HEAD";
    case QHttpServerRequest::Method::Post:
      return "POST";
    case QHttpServerRequest::Method::Put:
      return "PUT";
    case QHttpServerRequest::Method::Delete:
      return "DELETE";
    case QHttpServerRequest::Method::Patch:
      return "PATCH";
    case QHttpServerRequest::Method::Options:
      return "OPTIONS";
    case QHttpServerRequest::Method::Trace:
      return "TRACE";
    case QHttpServerRequest::Method::Connect:
      return "CONNECT";
    default:
      return "OTHER";
  }
}

constexpr const char* kRequestBytes = "orvante_request_bytes";

// Counts what each connection sends before the HTTP server reads it, and refuses a request
// that runs beyond kMaxRequestBytes, however it is split: the server would otherwise read
// a header of any size.
class GuardedTcpServer : public QTcpServer {
 public:
  using QTcpServer::QTcpServer;

 protected:
  void incomingConnection(qintptr descriptor) override {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
      delete socket;
      return;
    }
    // Connected before the server's own reader, so it sees each read first.
    connect(socket, &QTcpSocket::readyRead, socket, [socket] {
      const qint64 seen = socket->property(kRequestBytes).toLongLong() + socket->bytesAvailable();
      socket->setProperty(kRequestBytes, seen);
      if (seen <= static_cast<qint64>(kMaxRequestBytes)) return;
      socket->readAll();
      Routed refused;
      refused.status = 431;
      refused.reason = "the request is too large";
      const Answer answer{431, "application/json", ErrorJson(refused.reason)};
      const std::string head = AnswerHead(answer, false);
      socket->write(head.data(), static_cast<qint64>(head.size()));
      socket->write(answer.body.data(), static_cast<qint64>(answer.body.size()));
      socket->disconnectFromHost();
    });
    addPendingConnection(socket);
  }
};

bool WantsClose(const QHttpServerRequest& request) {
  return request.value("Connection").trimmed().toLower() == "close";
}

double NowSeconds() {
  return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

}  // namespace

PagePublisher::PagePublisher(PageSource& source, PageCache& cache)
    : source_(source), cache_(cache) {
  latest_timer_.setSingleShot(true);
  latest_timer_.setInterval(kLatestDelayMs);
  connect(&latest_timer_, &QTimer::timeout, this, &PagePublisher::RefreshLatest);
  RefreshLatest();
  RefreshStation();
  source_.OnChange([this] {
    if (!latest_timer_.isActive()) latest_timer_.start();
  });
}

PagePublisher::~PagePublisher() {
  source_.OnChange({});
}

void PagePublisher::RefreshLatest() {
  cache_.SetLatest(LatestJson(source_.Latest()));
  emit LatestChanged();
}

void PagePublisher::RefreshStation() {
  cache_.SetStation(StationJson(source_.Status()), NowSeconds());
  emit StationChanged();
}

WebServer::WebServer(PageSource& source, PageCache& cache, PagePublisher& publisher)
    : source_(source), cache_(cache), publisher_(publisher) {
  // Children, so that they move to the server's thread with it.
  latest_timer_.setParent(this);
  station_timer_.setParent(this);
  series_pool_.setParent(this);
  series_pool_.setMaxThreadCount(2);
  latest_timer_.setSingleShot(true);
  latest_timer_.setInterval(kLatestPushMs);
  connect(&latest_timer_, &QTimer::timeout, this, &WebServer::PushLatest);
  station_timer_.setInterval(kStationIntervalMs);
  connect(&station_timer_, &QTimer::timeout, this, &WebServer::AskForStation);
  // Across threads: queued to this server's thread.
  connect(&publisher_, &PagePublisher::LatestChanged, this, [this] {
    if (!event_clients_.empty() && !latest_timer_.isActive()) latest_timer_.start();
  });
  connect(&publisher_, &PagePublisher::StationChanged, this, &WebServer::OnStationChanged);
}

WebServer::~WebServer() {
  series_pool_.waitForDone();
}

quint16 WebServer::Listen(const QHostAddress& address, quint16 port, QString* error) {
  auto* server = new GuardedTcpServer(this);
  if (!server->listen(address, port)) {
    if (error != nullptr) *error = server->errorString();
    delete server;
    return 0;
  }
  bind(server);
  return server->serverPort();
}

bool WebServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  socket->setProperty(kRequestBytes, 0);
  RequestFacts facts;
  const std::string method = MethodName(request.method());
  facts.method = method;
  const QUrl url = request.url();
  QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
  if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
  facts.target = std::string_view(target.constData(), static_cast<std::size_t>(target.size()));
  const auto headers = request.headers();
  facts.header_count = static_cast<std::size_t>(headers.size());
  for (const auto& [key, value] : headers) {
    facts.header_bytes += static_cast<std::size_t>(key.size() + value.size() + 4);
  }
  facts.body_bytes = static_cast<std::uint64_t>(request.body().size());
  if (facts.body_bytes == 0) facts.body_bytes = request.value("Content-Length").toULongLong();
  const Routed routed = RouteRequest(facts, NowSeconds());
  const bool keep_alive = routed.status == 200 && !WantsClose(request);
  const bool ok = routed.status == 200;

  if (ok && routed.resource == Resource::Events && !routed.head) {
    StartEvents(socket);
  } else if (ok && routed.resource == Resource::Events) {
    Send(socket, Answer{200, "text/event-stream", {}}, true, keep_alive);
  } else if (ok && routed.resource == Resource::Latest) {
    const PageCache::Text latest = cache_.Latest();
    Send(socket, Answer{200, "application/json", latest ? *latest : LatestJson(std::nullopt)},
         routed.head, keep_alive);
  } else if (ok && routed.resource == Resource::Station) {
    if (StationFresh()) {
      Send(socket, Answer{200, "application/json", *cache_.Station()}, routed.head, keep_alive);
    } else {
      waiting_for_station_.push_back({socket, routed.head, keep_alive});
      AskForStation();
    }
  } else if (ok && routed.resource == Resource::Series && routed.head) {
    Send(socket, Answer{200, "application/json", {}}, true, keep_alive);
  } else if (ok && routed.resource == Resource::Series) {
    // The archive is read away from this thread; the socket may be gone by the end.
    QPointer<QTcpSocket> client(socket);
    series_pool_.start([this, routed, client, keep_alive] {
      Answer answer = Respond(routed, source_);
      QMetaObject::invokeMethod(
          this,
          [this, client, keep_alive, answer = std::move(answer)] {
            if (client) Send(client, answer, false, keep_alive);
          },
          Qt::QueuedConnection);
    });
  } else {
    // The page, its script and style, and every refusal: nothing read from the station.
    Send(socket, Respond(routed, source_), routed.head, keep_alive);
  }
  return true;
}

void WebServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket) {
  Send(socket, Answer{404, "application/json", ErrorJson("no such page")}, false, false);
}

void WebServer::Send(QTcpSocket* socket, const Answer& answer, bool head, bool keep_alive) {
  const std::string text = AnswerHead(answer, keep_alive);
  socket->write(text.data(), static_cast<qint64>(text.size()));
  if (!head) socket->write(answer.body.data(), static_cast<qint64>(answer.body.size()));
  if (!keep_alive) socket->disconnectFromHost();
}

bool WebServer::StationFresh() const {
  return cache_.Station() && NowSeconds() - cache_.StationMadeAt() < kStationIntervalMs / 1000.0;
}

void WebServer::AskForStation() {
  if (station_asked_) return;
  station_asked_ = true;
  QMetaObject::invokeMethod(&publisher_, &PagePublisher::RefreshStation, Qt::QueuedConnection);
}

void WebServer::OnStationChanged() {
  station_asked_ = false;
  const PageCache::Text station = cache_.Station();
  if (!station) return;
  for (const Waiting& waiting : waiting_for_station_) {
    if (waiting.socket) {
      Send(waiting.socket, Answer{200, "application/json", *station}, waiting.head,
           waiting.keep_alive);
    }
  }
  waiting_for_station_.clear();
  if (!event_clients_.empty()) PushToAll(EventMessage("station", *station));
}

void WebServer::StartEvents(QTcpSocket* socket) {
  std::string text = EventStreamHead();
  if (const PageCache::Text station = cache_.Station()) text += EventMessage("station", *station);
  if (const PageCache::Text latest = cache_.Latest()) text += EventMessage("latest", *latest);
  socket->write(text.data(), static_cast<qint64>(text.size()));
  event_clients_.emplace_back(socket);
  connect(socket, &QTcpSocket::disconnected, this, &WebServer::DropClosedClients,
          Qt::QueuedConnection);
  if (!station_timer_.isActive()) station_timer_.start();
}

void WebServer::PushLatest() {
  if (const PageCache::Text latest = cache_.Latest()) PushToAll(EventMessage("latest", *latest));
}

void WebServer::PushToAll(const std::string& message) {
  for (QPointer<QTcpSocket>& client : event_clients_) {
    if (!client || client->state() != QAbstractSocket::ConnectedState) continue;
    if (client->bytesToWrite() > kMaxEventBacklog) {
      client->abort();
      continue;
    }
    client->write(message.data(), static_cast<qint64>(message.size()));
  }
  DropClosedClients();
}

void WebServer::DropClosedClients() {
  std::erase_if(event_clients_, [](const QPointer<QTcpSocket>& client) {
    return !client || client->state() != QAbstractSocket::ConnectedState;
  });
  if (event_clients_.empty()) {
    station_timer_.stop();
    latest_timer_.stop();
  }
}

WebService::WebService(PageSource& source) : publisher_(source, cache_) {
  thread_.setObjectName(QStringLiteral("web"));
  server_ = std::make_unique<WebServer>(source, cache_, publisher_);
  server_->moveToThread(&thread_);
  thread_.start();
}

WebService::~WebService() {
  // The server's objects are ended on its thread, which then stops.
  WebServer* server = server_.release();
  QMetaObject::invokeMethod(
      server, [server] { delete server; }, Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
}

quint16 WebService::Start(const QHostAddress& address, quint16 port, QString* error) {
  quint16 bound = 0;
  QString why;
  QMetaObject::invokeMethod(
      server_.get(), [&] { bound = server_->Listen(address, port, &why); },
      Qt::BlockingQueuedConnection);
  if (bound == 0 && error != nullptr) *error = why;
  return bound;
}

bool ParseListenAddress(const QString& text, QHostAddress* address, quint16* port, QString* error) {
  const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
  if (colon <= 0) {
    *error = QStringLiteral("not host:port: ") + text;
    return false;
  }
  QString host = text.left(colon);
  bool number = false;
  const uint value = text.mid(colon + 1).toUInt(&number);
  if (!number || value > 65535) {
    *error = QStringLiteral("no port from 0 to 65535: ") + text;
    return false;
  }
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
    host = host.mid(1, host.size() - 2);
  } else if (host.contains(QLatin1Char(':'))) {
    *error = QStringLiteral("an IPv6 address goes in brackets: ") + text;
    return false;
  }
  QHostAddress parsed;
  if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) {
    parsed = QHostAddress(QHostAddress::LocalHost);
  } else if (!parsed.setAddress(host)) {
    *error = QStringLiteral("not an address: ") + host;
    return false;
  }
  *address = parsed;
  *port = static_cast<quint16>(value);
  return true;
}

}  // namespace orvante::web
