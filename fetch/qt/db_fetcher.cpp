/*
 * Runs a FetchJob over Qt networking. DbFetcher turns each FetchStep into either a GET through its
 * QNetworkAccessManager or a single-shot timer, then feeds every finished reply or elapsed wait
 * back to the job and carries out the step it returns. ReadDbAnswer turns a reply's status, Link
 * and Retry-After headers and JSON body into a DbAnswer, taking records from either a bare array
 * or an object's "results". At most one reply is held in reply_ at a time, and the listener is
 * told after every step so a view can read the job's text and counts.
 */
#include "fetch/qt/db_fetcher.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace orvante::fetch {
namespace {

// Copies by explicit size, so an embedded zero octet does not cut the string short.
std::string Latin1(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string Bytes(const QByteArray& bytes) {
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A missing or non-string field reads as an empty string, since QJsonValue::toString gives an
// empty QString for those; whether an empty timestamp or frame is usable is left to the job.
DbRecord RecordOf(const QJsonObject& object) {
  return {Latin1(object.value(QStringLiteral("timestamp")).toString()),
          Latin1(object.value(QStringLiteral("frame")).toString()),
          Latin1(object.value(QStringLiteral("observer")).toString())};
}

// The whole page fails on the first element that is not an object, so "[1,2]" gives false; records
// pushed before that element stay in the vector.
bool ReadRecords(const QJsonArray& array, std::vector<DbRecord>& records) {
  records.reserve(static_cast<std::size_t>(array.size()));
  for (const QJsonValue& value : array) {
    if (!value.isObject()) return false;
    records.push_back(RecordOf(value.toObject()));
  }
  return true;
}

// The failures of the connection itself, in our words: Qt's own texts may name the URL.
std::string TransportText(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::ConnectionRefusedError:
      return "the server refused the connection";
    case QNetworkReply::RemoteHostClosedError:
      return "the connection closed before the answer ended";
    case QNetworkReply::HostNotFoundError:
      return "host not found";
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
      return "no answer in time";
    case QNetworkReply::SslHandshakeFailedError:
      return "the secure connection could not be made";
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
      return "the network is down";
    default:
      // Any other error is shown by its number only, never by Qt's message.
      return "network error " + std::to_string(static_cast<int>(error));
  }
}

}  // namespace

// "detail" is read whatever the status, so a throttle or refusal can carry its reason; records are
// looked for only in a 200 answer.
DbAnswer ReadDbAnswer(int status, const QByteArray& link_header, const QByteArray& retry_after,
                      const QByteArray& body) {
  DbAnswer answer;
  answer.status = status;
  answer.link_header = Bytes(link_header);
  // Trimmed, so a header of " 12 " is kept as "12".
  answer.retry_after = Bytes(retry_after.trimmed());
  QJsonParseError error{};
  // A body that is not JSON gives a document that is neither array nor object, so it ends as
  // unreadable, as "<html>" does.
  const QJsonDocument document = QJsonDocument::fromJson(body, &error);
  if (document.isObject()) {
    const QJsonObject object = document.object();
    answer.detail = Latin1(object.value(QStringLiteral("detail")).toString());
  }
  if (status != 200) return answer;
  if (document.isArray()) {
    answer.body_readable = ReadRecords(document.array(), answer.records);
  } else if (document.isObject() && document.object().value(QStringLiteral("results")).isArray()) {
    const QJsonObject object = document.object();
    answer.body_readable =
        ReadRecords(object.value(QStringLiteral("results")).toArray(), answer.records);
    const QJsonValue next = object.value(QStringLiteral("next"));
    // A null or empty "next" leaves body_next unset, which marks the last page.
    if (next.isString() && !next.toString().isEmpty()) answer.body_next = Latin1(next.toString());
  } else {
    answer.body_readable = false;
  }
  return answer;
}

DbFetcher::DbFetcher(QObject* parent) : QObject(parent) {
  // A 3xx reply comes back to the job as an answer with that status instead of being followed.
  manager_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  manager_.setTransferTimeout(kTransferTimeoutMs);
  wait_timer_.setSingleShot(true);
  // A timeout with no job does nothing; otherwise the job's step after the wait is carried out.
  connect(&wait_timer_, &QTimer::timeout, this, [this] {
    if (job_) Do(job_->OnWaited());
  });
}

DbFetcher::~DbFetcher() {
  // Disconnecting before abort keeps any finished signal from the abort away from OnFinished on an
  // object being destroyed.
  if (reply_) {
    reply_->disconnect(this);
    reply_->abort();
  }
}

void DbFetcher::Notify() {
  if (listener_) listener_();
}

void DbFetcher::Start(FetchRequest request, FrameSink& sink) {
  // Cancelling first keeps a reply or timer of the previous job from reporting into the new one.
  Cancel();
  job_ = std::make_unique<FetchJob>(std::move(request), sink);
  Do(job_->Start());
}

void DbFetcher::Cancel() {
  // Nothing to stop before the first Start or once the job is done.
  if (!running()) return;
  wait_timer_.stop();
  if (reply_) {
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
    reply_.clear();
  }
  // The job's cancel step goes through Do like any other, so the listener hears the cancelled
  // outcome.
  Do(job_->Cancel());
}

void DbFetcher::Do(FetchStep step) {
  switch (step.kind) {
    case FetchStep::Kind::Get: {
      const QUrl url(QString::fromLatin1(step.url.data(), static_cast<qsizetype>(step.url.size())),
                     QUrl::StrictMode);
      QNetworkRequest request(url);
      // FetchJob asks only for pages of the database it began with, over https or loopback.
      if (TokenMayGoTo(step.url)) {
        request.setRawHeader("Authorization", "Token " + QByteArray::fromStdString(job_->token()));
      }
      request.setRawHeader("Accept", "application/json");
      // reply_ is a QPointer, so it turns null by itself if the reply object is deleted.
      reply_ = manager_.get(request);
      connect(reply_, &QNetworkReply::finished, this, &DbFetcher::OnFinished);
      break;
    }
    case FetchStep::Kind::Wait:
      // wait_seconds is whole seconds and QTimer takes milliseconds: a wait of 30 becomes 30000.
      wait_timer_.start(step.wait_seconds * 1000);
      break;
    case FetchStep::Kind::Done:
      break;
  }
  // Notified after every step, Done included, so a view sees each progress text and the end.
  Notify();
}

void DbFetcher::OnFinished() {
  // reply_ is cleared first so the next Get can hold its own reply; this one is deleted after the
  // slot returns.
  QNetworkReply* reply = reply_;
  reply_.clear();
  if (!reply || !job_) return;
  reply->deleteLater();
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const QNetworkReply::NetworkError error = reply->error();
  // Errors below 100 are those of the connection; above, those of an HTTP answer.
  if (!status.isValid() || (error != QNetworkReply::NoError && error < 100)) {
    DbAnswer answer;
    answer.transport_failed = true;
    answer.transport_text = TransportText(error);
    Do(job_->OnAnswer(answer));
    return;
  }
  // HTTP errors such as 401, 429 or 500 arrive here with their headers and body, so the job can
  // read detail and Retry-After.
  Do(job_->OnAnswer(ReadDbAnswer(status.toInt(), reply->rawHeader("Link"),
                                 reply->rawHeader("Retry-After"), reply->readAll())));
}

}  // namespace orvante::fetch
