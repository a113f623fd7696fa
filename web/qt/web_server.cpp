/*
 * Serves the page and its JSON over Qt's HTTP server. Each accepted connection first passes
 * through GuardedTcpServer, which counts raw request bytes and answers 431 itself once a request
 * grows past kMaxRequestBytes. Each parsed request is reduced to RequestFacts and routed by
 * RouteRequest. It is then answered at once, handed to a two-thread pool for a series read whose
 * answer is posted back to this object's thread, or turned into a long-lived event stream. Event
 * clients are held as QPointers. A source change arms a single-shot timer for the newest record, a
 * repeating timer sends the station report, and both stop when the last client goes.
 */
#include "web/qt/web_server.h"

#include <QDateTime>
#include <QHttpServerRequest>
#include <QTcpServer>
#include <QUrl>

#include "web/page_answers.h"
#include "web/page_json.h"

namespace orvante::web {
namespace {

// Any method not listed maps to "OTHER", which is neither GET nor HEAD.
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

// Dynamic property on each socket holding the bytes counted since the last parsed request;
// handleRequest resets it, so a kept-alive connection is measured per request.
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
    // A descriptor that cannot be adopted is dropped without an answer.
    if (!socket->setSocketDescriptor(descriptor)) {
      delete socket;
      return;
    }
    // Connected before the server's own reader, so it sees each read first.
    connect(socket, &QTcpSocket::readyRead, socket, [socket] {
      // Adds the bytes now waiting to the running total. This slot runs before the HTTP server's
      // reader, so the total covers the data as it arrives, however it is split.
      const qint64 seen = socket->property(kRequestBytes).toLongLong() + socket->bytesAvailable();
      socket->setProperty(kRequestBytes, seen);
      if (seen <= static_cast<qint64>(kMaxRequestBytes)) return;
      // The pending bytes are discarded so the HTTP server's reader never parses the oversized
      // request.
      socket->readAll();
      Routed refused;
      refused.status = 431;
      refused.reason = "the request is too large";
      // The body is ErrorJson like every other refusal, so it also starts with {"error":.
      const Answer answer{431, "application/json", ErrorJson(refused.reason)};
      const std::string head = AnswerHead(answer, false);
      socket->write(head.data(), static_cast<qint64>(head.size()));
      socket->write(answer.body.data(), static_cast<qint64>(answer.body.size()));
      // disconnectFromHost closes only after the queued refusal has been written.
      socket->disconnectFromHost();
    });
    // Only now does the socket reach QAbstractHttpServer, after the guard's slot is connected.
    addPendingConnection(socket);
  }
};

bool WantsClose(const QHttpServerRequest& request) {
  // Matches only a header whose whole trimmed value is "close", in any case.
  return request.value("Connection").trimmed().toLower() == "close";
}

}  // namespace

WebServer::WebServer(PageSource& source, QObject* parent)
    : QAbstractHttpServer(parent), source_(source) {
  // Two threads cap how many series reads open the archive at once.
  series_pool_.setMaxThreadCount(2);
  // Single-shot and armed only when idle, so a burst of changes becomes one push. Frames at 1000 a
  // second still give one latest message per 250 ms.
  latest_timer_.setSingleShot(true);
  latest_timer_.setInterval(kLatestDelayMs);
  connect(&latest_timer_, &QTimer::timeout, this, &WebServer::PushLatest);
  station_timer_.setInterval(kStationIntervalMs);
  connect(&station_timer_, &QTimer::timeout, this, &WebServer::PushStation);
  source_.OnChange([this] {
    // Without event clients no timer is armed, so changes cost nothing.
    if (!event_clients_.empty() && !latest_timer_.isActive()) latest_timer_.start();
  });
}

WebServer::~WebServer() {
  // The source's callback is cleared first so it can no longer reach this object; then pending
  // series tasks, which capture this, are waited out.
  source_.OnChange({});
  series_pool_.waitForDone();
}

quint16 WebServer::Listen(const QHostAddress& address, quint16 port, QString* error) {
  auto* server = new GuardedTcpServer(this);
  // On failure the server is deleted and 0 returned, and error is written only if it was given.
  if (!server->listen(address, port)) {
    if (error != nullptr) *error = server->errorString();
    delete server;
    return 0;
  }
  bind(server);
  // With port 0 asked for, this is the free port the system chose.
  return server->serverPort();
}

bool WebServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  socket->setProperty(kRequestBytes, 0);
  RequestFacts facts;
  const std::string method = MethodName(request.method());
  facts.method = method;
  const QUrl url = request.url();
  // Path and query are kept percent-encoded, so the rules see escapes as they were sent, for
  // example "/%61pi/station" stays unmatched.
  QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
  if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
  // facts.target only views target's bytes, so target must outlive the RouteRequest call below.
  facts.target = std::string_view(target.constData(), static_cast<std::size_t>(target.size()));
  const auto headers = request.headers();
  facts.header_count = static_cast<std::size_t>(headers.size());
  for (const auto& [key, value] : headers) {
    // The 4 extra bytes per header stand for the ": " and "\r\n" around it. "Host: x" counts 4 + 1
    // + 4 = 9.
    facts.header_bytes += static_cast<std::size_t>(key.size() + value.size() + 4);
  }
  facts.body_bytes = static_cast<std::uint64_t>(request.body().size());
  // A request whose body has not been read is still measured by its declared Content-Length.
  if (facts.body_bytes == 0) facts.body_bytes = request.value("Content-Length").toULongLong();
  const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
  const Routed routed = RouteRequest(facts, now);
  // Only successful answers keep the connection, so each refusal closes it.
  const bool keep_alive = routed.status == 200 && !WantsClose(request);

  // A GET of events or series takes one of the long paths. A HEAD of either gets only a head with
  // an empty body, so a HEAD never reads the archive or opens a stream.
  if (routed.status == 200 && routed.resource == Resource::Events && !routed.head) {
    StartEvents(socket);
  } else if (routed.status == 200 && routed.resource == Resource::Series && !routed.head) {
    // The archive is read away from this thread; the socket may be gone by the end.
    QPointer<QTcpSocket> client(socket);
    // routed and the QPointer are captured by value. Respond runs on a pool thread and reaches the
    // archive through source_.Samples. The answer is queued back to this object's thread and
    // dropped if the socket was deleted in the meantime.
    series_pool_.start([this, routed, client, keep_alive] {
      Answer answer = Respond(routed, source_);
      QMetaObject::invokeMethod(
          this,
          [this, client, keep_alive, answer = std::move(answer)] {
            if (client) Send(client, answer, false, keep_alive);
          },
          Qt::QueuedConnection);
    });
  } else if (routed.status == 200 && routed.resource == Resource::Events) {
    Send(socket, Answer{200, "text/event-stream", {}}, true, keep_alive);
  } else if (routed.status == 200 && routed.resource == Resource::Series) {
    Send(socket, Answer{200, "application/json", {}}, true, keep_alive);
  } else {
    Send(socket, Respond(routed, source_), routed.head, keep_alive);
  }
  // Returning true marks every request as handled, so missingHandler is not called for it.
  return true;
}

void WebServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket) {
  // Written with keep_alive false, so this answer also closes the connection.
  Send(socket, Answer{404, "application/json", ErrorJson("no such page")}, false, false);
}

void WebServer::Send(QTcpSocket* socket, const Answer& answer, bool head, bool keep_alive) {
  const std::string text = AnswerHead(answer, keep_alive);
  socket->write(text.data(), static_cast<qint64>(text.size()));
  if (!head) socket->write(answer.body.data(), static_cast<qint64>(answer.body.size()));
  // Only a kept-alive connection stays open after the answer is written.
  if (!keep_alive) socket->disconnectFromHost();
}

void WebServer::StartEvents(QTcpSocket* socket) {
  const std::string head = EventStreamHead();
  // The stream's head, then the current report, then the newest record are written in that order
  // before the client is listed.
  socket->write(head.data(), static_cast<qint64>(head.size()));
  const std::string station = EventMessage("station", StationJson(source_.Status()));
  const std::string latest = EventMessage("latest", LatestJson(source_.Latest()));
  socket->write(station.data(), static_cast<qint64>(station.size()));
  socket->write(latest.data(), static_cast<qint64>(latest.size()));
  event_clients_.emplace_back(socket);
  // The disconnect is handled queued, so the list is pruned after the signal returns instead of
  // inside it.
  connect(socket, &QTcpSocket::disconnected, this, &WebServer::DropClosedClients,
          Qt::QueuedConnection);
  // The report timer starts with the first listener and runs for all of them.
  if (!station_timer_.isActive()) station_timer_.start();
}

void WebServer::PushLatest() {
  PushToAll(EventMessage("latest", LatestJson(source_.Latest())));
}

void WebServer::PushStation() {
  PushToAll(EventMessage("station", StationJson(source_.Status())));
}

void WebServer::PushToAll(const std::string& message) {
  for (QPointer<QTcpSocket>& client : event_clients_) {
    if (!client || client->state() != QAbstractSocket::ConnectedState) continue;
    // A client with more than 4 << 20 = 4194304 bytes still unsent is aborted: its pending data is
    // discarded and the socket closes at once.
    if (client->bytesToWrite() > kMaxEventBacklog) {
      client->abort();
      continue;
    }
    client->write(message.data(), static_cast<qint64>(message.size()));
  }
  // Clients aborted above, or found closed, are removed in the same pass.
  DropClosedClients();
}

void WebServer::DropClosedClients() {
  std::erase_if(event_clients_, [](const QPointer<QTcpSocket>& client) {
    return !client || client->state() != QAbstractSocket::ConnectedState;
  });
  // With no listeners both timers stop; the next StartEvents restarts the report, and the next
  // change rearms the latest push.
  if (event_clients_.empty()) {
    station_timer_.stop();
    latest_timer_.stop();
  }
}

bool ParseListenAddress(const QString& text, QHostAddress* address, quint16* port, QString* error) {
  // Splitting at the last colon lets a bracketed IPv6 host keep its own colons. A position of 0 or
  // below refuses both ":8088" and a text with no colon at all. error must not be null, because
  // every refusal writes to it.
  const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
  if (colon <= 0) {
    *error = QStringLiteral("not host:port: ") + text;
    return false;
  }
  QString host = text.left(colon);
  bool number = false;
  // toUInt fails on "http" and on an empty port, and the range check refuses 65536. "[::1]:8088"
  // splits at 5 into the host "[::1]" and the port 8088.
  const uint value = text.mid(colon + 1).toUInt(&number);
  if (!number || value < 1 || value > 65535) {
    *error = QStringLiteral("no port from 1 to 65535: ") + text;
    return false;
  }
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
    host = host.mid(1, host.size() - 2);
  } else if (host.contains(QLatin1Char(':'))) {
    *error = QStringLiteral("an IPv6 address goes in brackets: ") + text;
    return false;
  }
  QHostAddress parsed;
  // "localhost" maps straight to the IPv4 loopback without a lookup. Any other name, such as
  // "example.org", fails setAddress.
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
