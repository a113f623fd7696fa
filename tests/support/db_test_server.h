#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace orvante::test_support {

// A stand-in for the SatNOGS database's telemetry API on 127.0.0.1: answers each request
// with the next planned answer and logs every request with its Authorization header.
class DbTestServer {
 public:
  // Each record becomes one JSON object of a page, with norad_cat_id always 99999.
  struct Record {
    std::string timestamp;
    std::string frame_hex;
    std::string observer;
  };
  // LinkPage sends a bare JSON array and points to the next page in a Link header; BodyPage wraps
  // the records in an object with results, previous and next.
  enum class Kind { LinkPage, BodyPage, Throttle, Refuse, CloseMidPage, Status };
  struct Answer {
    Kind kind = Kind::LinkPage;
    // Used only by LinkPage and BodyPage; with last set, the page names no next page.
    std::vector<Record> records;  // pages: the records; with a next page unless last
    bool last = false;
    int seconds = 1;   // Throttle: the wait named in the answer
    int status = 500;  // Refuse (401 or 403) and Status
  };
  struct LoggedRequest {
    QByteArray method;
    QByteArray target;  // path and query as requested
    QByteArray authorization;
    // Lets a test look at the other headers without the token showing up among them.
    QByteArray all_headers;  // every header line but Authorization's, "Name: value\n" each
  };

  DbTestServer() {
    server_.route(QStringLiteral("/api/telemetry/"),
                  [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                    Reply(request, std::move(responder));
                  });
  }

  // With port 0 the server picks a free port; listen gives 0 when it cannot listen, so false means
  // no port.
  bool Start(quint16 port = 0) {
    port_ = server_.listen(QHostAddress::LocalHost, port);
    return port_ != 0;
  }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/"; }
  // Answers are used first in, first out, one per request, whatever the request asks for.
  void Plan(Answer answer) { plan_.push_back(std::move(answer)); }
  // How many planned answers are still unused, so a test can check that the client asked for every
  // page.
  std::size_t planned() const { return plan_.size(); }

  std::vector<LoggedRequest> log;
  // Called with every request and the status it is answered with (0: cut off mid-page).
  std::function<void(const LoggedRequest&, int status)> on_request;

 private:
  // Called after the request is logged, so the first request links to cursor=2, the second to
  // cursor=3.
  QByteArray NextUrl() const {
    return QByteArray::fromStdString(BaseUrl()) +
           "telemetry/?cursor=" + QByteArray::number(static_cast<qsizetype>(log.size() + 1));
  }

  static QJsonArray Records(const std::vector<Record>& records) {
    QJsonArray array;
    for (const Record& r : records) {
      array.append(QJsonObject{{QStringLiteral("timestamp"), QString::fromStdString(r.timestamp)},
                               {QStringLiteral("frame"), QString::fromStdString(r.frame_hex)},
                               {QStringLiteral("observer"), QString::fromStdString(r.observer)},
                               {QStringLiteral("norad_cat_id"), 99999}});
    }
    return array;
  }

  void Reply(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    LoggedRequest entry;
    // Any method other than GET is logged as "OTHER".
    entry.method = request.method() == QHttpServerRequest::Method::Get ? "GET" : "OTHER";
    // Keeps only path and query, e.g. "/api/telemetry/?cursor=2".
    entry.target = request.url().toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    for (const auto& [name, value] : request.headers()) {
      // Header names are compared without regard to case, so "authorization" is caught as well.
      if (name.compare("Authorization", Qt::CaseInsensitive) == 0) {
        entry.authorization = value;
      } else {
        entry.all_headers += name + ": " + value + "\n";
      }
    }
    // Logged before the plan is checked, so requests beyond the plan show up in log too.
    log.push_back(entry);
    if (plan_.empty()) {
      if (on_request) on_request(entry, 404);
      responder.write(QHttpServerResponder::StatusCode::NotFound);
      return;
    }
    // Copied before pop_front, which destroys the front element.
    const Answer answer = plan_.front();
    plan_.pop_front();
    if (on_request) {
      // Gives the status the client will see: 429 for Throttle, the planned code for Refuse and
      // Status, 0 for a cut page, 200 for either page kind.
      const int status = answer.kind == Kind::Throttle ? 429
                         : answer.kind == Kind::Refuse || answer.kind == Kind::Status
                             ? answer.status
                         : answer.kind == Kind::CloseMidPage ? 0
                                                             : 200;
      on_request(entry, status);
    }
    using Code = QHttpServerResponder::StatusCode;
    switch (answer.kind) {
      case Kind::LinkPage: {
        const QByteArray body = QJsonDocument(Records(answer.records)).toJson();
        if (answer.last) {
          responder.write(body, {{"Content-Type", "application/json"}});
        } else {
          // The Link value takes the form <url>; rel="next".
          responder.write(body, {{"Content-Type", "application/json"},
                                 {"Link", "<" + NextUrl() + ">; rel=\"next\""}});
        }
        return;
      }
      case Kind::BodyPage: {
        QJsonObject object{{QStringLiteral("results"), Records(answer.records)},
                           {QStringLiteral("previous"), QJsonValue()}};
        object.insert(QStringLiteral("next"),
                      answer.last ? QJsonValue() : QJsonValue(QString::fromLatin1(NextUrl())));
        responder.write(QJsonDocument(object));
        return;
      }
      case Kind::Throttle:
        // With seconds 3 the detail reads "Request was throttled. Expected available in 3
        // seconds."
        responder.write(QJsonDocument(QJsonObject{
                            {QStringLiteral("detail"),
                             QStringLiteral("Request was throttled. Expected available in %1 "
                                            "seconds.")
                                 .arg(answer.seconds)}}),
                        Code::TooManyRequests);
        return;
      case Kind::Refuse:
        responder.write(QJsonDocument(QJsonObject{
                            {QStringLiteral("detail"), QStringLiteral("Invalid token.")}}),
                        static_cast<Code>(answer.status));
        return;
      case Kind::Status:
        responder.write(static_cast<Code>(answer.status));
        return;
      case Kind::CloseMidPage: {
        // Content-Length promises 100000 bytes but only a broken start of the JSON array is sent;
        // flushing and then disconnecting makes the client see the connection end in the middle of
        // the body.
        responder.writeStatusLine(Code::Ok);
        responder.writeHeader("Content-Type", "application/json");
        responder.writeHeader("Content-Length", "100000");
        responder.writeBody("[{\"timestamp\": \"2024-03-01T00:00:00Z\", \"fra");
        QTcpSocket* socket = responder.socket();
        socket->flush();
        socket->disconnectFromHost();
        return;
      }
    }
  }

  QHttpServer server_;
  quint16 port_ = 0;
  std::deque<Answer> plan_;
};

}  // namespace orvante::test_support
