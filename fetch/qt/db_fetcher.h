#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

#include "fetch/fetch_job.h"

class QNetworkReply;

namespace orvante::fetch {

// The answer of the database as the fetch reads it: the status, the Link and Retry-After
// headers, and the JSON body, either a list of records or an object with "results" and
// "next" (an error's object has "detail").
DbAnswer ReadDbAnswer(int status, const QByteArray& link_header, const QByteArray& retry_after,
                      const QByteArray& body);

// Runs a FetchJob over QNetworkAccessManager: each page a GET with the token in the
// Authorization header only, each throttle a single-shot timer. Redirects are not followed,
// so the token never travels on to another place.
class DbFetcher : public QObject {
  Q_OBJECT

 public:
  using Listener = std::function<void()>;
  // A page that sends nothing for this long ends the fetch.
  static constexpr int kTransferTimeoutMs = 60000;

  explicit DbFetcher(QObject* parent = nullptr);
  ~DbFetcher() override;

  // Called after every change of the job's state or text: progress, a wait, the end.
  void SetListener(Listener listener) { listener_ = std::move(listener); }
  // Starts a fetch writing into sink; a fetch still running is cancelled first.
  void Start(FetchRequest request, FrameSink& sink);
  // Stops the fetch; the pages already kept stay.
  void Cancel();
  bool running() const { return job_ && !job_->done(); }
  // The last fetch's job (progress, counts, outcome); null before the first.
  const FetchJob* job() const { return job_.get(); }

 private:
  void Do(FetchStep step);
  void OnFinished();
  void Notify();

  QNetworkAccessManager manager_;
  QTimer wait_timer_;
  std::unique_ptr<FetchJob> job_;
  QPointer<QNetworkReply> reply_;
  Listener listener_;
};

}  // namespace orvante::fetch
