#include "sharing/qt/http_poster.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "orvante/version.h"

namespace orvante::sharing {
namespace {

std::string DurationText(std::chrono::milliseconds duration) {
  if (duration.count() % 1000 == 0) return std::to_string(duration.count() / 1000) + " s";
  return std::to_string(duration.count()) + " ms";
}

}  // namespace

HttpPoster::HttpPoster(AnswerHandler on_answer, std::chrono::milliseconds timeout)
    : on_answer_(std::move(on_answer)), timeout_(timeout) {}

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
  request.setTransferTimeout(static_cast<int>(timeout_.count()));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  QNetworkReply* reply =
      manager_.post(request, QByteArray(body.data(), static_cast<qsizetype>(body.size())));
  QObject::connect(reply, &QNetworkReply::finished, reply, [this, id, reply] {
    PostAnswer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
      answer.status = status.toInt();
      const QByteArray text = reply->read(kReadAnswerOctets);
      answer.text.assign(text.constData(), static_cast<std::size_t>(text.size()));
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
