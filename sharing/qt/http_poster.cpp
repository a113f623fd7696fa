#include "sharing/qt/http_poster.h"

#include <QIODevice>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <memory>

#include "orvante/version.h"

namespace orvante::sharing {
namespace {

std::string DurationText(std::chrono::milliseconds duration) {
  if (duration.count() % 1000 == 0) return std::to_string(duration.count() / 1000) + " s";
  return std::to_string(duration.count()) + " ms";
}

// A request body that can be read once and never rewound. When a server closes the
// connection after reading a request, Qt's HTTP layer sends the request again by itself on a
// new connection, unseen by the sender, so a report the server stored would arrive twice;
// with this body it cannot, and the request ends with an error (the sender then decides on a
// retry, with back-off).
class OnceReadBody : public QIODevice {
 public:
  explicit OnceReadBody(QByteArray body, QObject* parent)
      : QIODevice(parent), body_(std::move(body)) {
    open(QIODevice::ReadOnly);
  }
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override {
    return body_.size() - position_ + QIODevice::bytesAvailable();
  }
  bool reset() override { return false; }

 protected:
  qint64 readData(char* data, qint64 max_size) override {
    const qint64 count = std::min(max_size, body_.size() - position_);
    std::memcpy(data, body_.constData() + position_, static_cast<std::size_t>(count));
    position_ += count;
    return count;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray body_;
  qint64 position_ = 0;
};

// What one request has gathered of its answer.
struct Exchange {
  QByteArray kept;  // the first kReadAnswerOctets of the body
  bool past_deadline = false;
};

}  // namespace

HttpPoster::HttpPoster(AnswerHandler on_answer, std::chrono::milliseconds timeout,
                       std::chrono::milliseconds deadline)
    : on_answer_(std::move(on_answer)), timeout_(timeout), deadline_(deadline) {}

HttpPoster::~HttpPoster() {
  // Replies still running end without an answer reaching a handler that may be gone.
  for (QNetworkReply* reply : manager_.findChildren<QNetworkReply*>()) {
    reply->disconnect();
    reply->abort();
  }
}

void HttpPoster::Post(std::int64_t id, const std::string& url, const std::string& body) {
  QNetworkRequest request(
      QUrl(QString::fromLatin1(url.data(), static_cast<qsizetype>(url.size()))));
  request.setHeader(QNetworkRequest::ContentTypeHeader,
                    QByteArrayLiteral("application/x-www-form-urlencoded"));
  request.setHeader(
      QNetworkRequest::UserAgentHeader,
      QByteArray("orvante/") +
          QByteArray(kProjectVersion.data(), static_cast<qsizetype>(kProjectVersion.size())));
  request.setHeader(QNetworkRequest::ContentLengthHeader, static_cast<qint64>(body.size()));
  // One connection a request: a kept-alive connection that the server closed while idle
  // would fail the next report, which cannot be sent again on a new one.
  request.setRawHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("close"));
  // Without this Qt copies a sequential body into a buffer it can rewind.
  request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
  request.setTransferTimeout(static_cast<int>(timeout_.count()));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  // HTTP/1.1 only: one report a request needs no multiplexing, and the one-read body and the
  // cut-off answer are proven on that protocol.
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  auto* upload =
      new OnceReadBody(QByteArray(body.data(), static_cast<qsizetype>(body.size())), &manager_);
  QNetworkReply* reply = manager_.post(request, upload);
  upload->setParent(reply);
  // Qt holds no more of the answer than this between two reads.
  reply->setReadBufferSize(kReadAnswerOctets);
  auto exchange = std::make_shared<Exchange>();

  // The transfer timeout only notices silence; a server trickling its answer is cut off here
  // (with its status, when that came, as its answer).
  auto* deadline = new QTimer(reply);
  deadline->setSingleShot(true);
  QObject::connect(deadline, &QTimer::timeout, reply, [reply, exchange] {
    exchange->past_deadline = true;
    reply->abort();
  });
  deadline->start(deadline_);

  QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, exchange] {
    exchange->kept += reply->read(kReadAnswerOctets - exchange->kept.size());
    // The rest of a long answer is not needed: the connection is closed on it.
    if (exchange->kept.size() >= kReadAnswerOctets) reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::finished, reply, [this, id, reply, deadline, exchange] {
    deadline->stop();
    PostAnswer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (exchange->past_deadline && !status.isValid()) {
      answer.text = "no whole answer within the deadline of " + DurationText(deadline_);
    } else if (status.isValid()) {
      // The status line is the server's verdict, also when the body was cut off: a frame it
      // took is not sent again.
      answer.status = status.toInt();
      if (exchange->kept.size() < kReadAnswerOctets && reply->isOpen())
        exchange->kept += reply->read(kReadAnswerOctets - exchange->kept.size());
      answer.text.assign(exchange->kept.constData(),
                         static_cast<std::size_t>(exchange->kept.size()));
    } else if (reply->error() == QNetworkReply::OperationCanceledError ||
               reply->error() == QNetworkReply::TimeoutError) {
      // What Qt reports when the transfer timeout ends a request.
      answer.text = "timed out after " + DurationText(timeout_);
    } else {
      answer.text = reply->errorString().toLatin1().toStdString();
    }
    reply->deleteLater();
    on_answer_(id, std::move(answer));
  });
}

}  // namespace orvante::sharing
