#pragma once

#include <QNetworkAccessManager>
#include <chrono>
#include <functional>

#include "sharing/sender.h"

namespace orvante::sharing {

// Sends frame reports as HTTP POSTs with QNetworkAccessManager (TLS as Qt's build provides
// it). Each request ends in one call of the answer handler: the status and body of any
// answer, or status 0 and Qt's error text when the server was unreachable or stayed silent
// for the timeout. Redirects are not followed; they count as answers.
class HttpPoster : public FramePoster {
 public:
  using AnswerHandler = std::function<void(std::int64_t id, PostAnswer answer)>;
  static constexpr std::chrono::milliseconds kTimeout = std::chrono::seconds(30);
  // Octets of an answer's body that are read; the rest is not needed.
  static constexpr qint64 kReadAnswerOctets = 64 * 1024;

  explicit HttpPoster(AnswerHandler on_answer, std::chrono::milliseconds timeout = kTimeout);
  ~HttpPoster() override;
  HttpPoster(const HttpPoster&) = delete;
  HttpPoster& operator=(const HttpPoster&) = delete;

  void Post(std::int64_t id, const std::string& url, const std::string& body) override;

 private:
  QNetworkAccessManager manager_;
  AnswerHandler on_answer_;
  std::chrono::milliseconds timeout_;
};

}  // namespace orvante::sharing
