#pragma once

#include <QNetworkAccessManager>
#include <chrono>
#include <functional>

#include "sharing/sender.h"

namespace orvante::sharing {

// Sends frame reports as HTTP POSTs with QNetworkAccessManager (TLS as Qt's build provides
// it). Each request ends in one call of the answer handler: the status and the first
// kReadAnswerOctets of the body of any answer (the rest is not read: the connection is
// closed on it), or status 0 and what went wrong when the server was unreachable, stayed
// silent for the timeout, closed the connection without an answer, or had not answered whole
// by the deadline. A request is sent once: when the server closes the connection after
// reading it, it is not sent again behind the sender's back. Redirects are not followed;
// they count as answers.
class HttpPoster : public FramePoster {
 public:
  using AnswerHandler = std::function<void(std::int64_t id, PostAnswer answer)>;
  static constexpr std::chrono::milliseconds kTimeout = std::chrono::seconds(30);
  // Octets of an answer's body that are read; the rest is not needed.
  static constexpr qint64 kReadAnswerOctets = 64 * 1024;

  // The longest a request may take from start to end, however steadily its answer trickles.
  static constexpr std::chrono::milliseconds kDeadline = std::chrono::seconds(60);
  explicit HttpPoster(AnswerHandler on_answer, std::chrono::milliseconds timeout = kTimeout,
                      std::chrono::milliseconds deadline = kDeadline);
  ~HttpPoster() override;
  HttpPoster(const HttpPoster&) = delete;
  HttpPoster& operator=(const HttpPoster&) = delete;

  void Post(std::int64_t id, const std::string& url, const std::string& body) override;

 private:
  QNetworkAccessManager manager_;
  AnswerHandler on_answer_;
  std::chrono::milliseconds timeout_;
  std::chrono::milliseconds deadline_;
};

}  // namespace orvante::sharing
