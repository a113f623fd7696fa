// The HTTP adapter against servers that misbehave: closing after reading, trickling,
// flooding.
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>

#include "sharing/qt/http_poster.h"
#include "tests/support/event_loop.h"
#include "tests/support/recording_http_server.h"

namespace orvante::sharing {
namespace {

using std::chrono::milliseconds;
using test_support::RecordingHttpServer;
using test_support::RunEventsFor;
using test_support::WaitUntil;

struct PosterFaults : testing::Test {
  void SetUp() override { ASSERT_TRUE(server.Start()); }

  void Post(std::int64_t id) { poster->Post(id, server.Url().toStdString(), "frame=C0FFEE"); }

  RecordingHttpServer server;
  std::vector<std::pair<std::int64_t, PostAnswer>> answers;
  std::optional<HttpPoster> poster{
      std::in_place,
      [this](std::int64_t id, PostAnswer answer) { answers.emplace_back(id, std::move(answer)); },
      milliseconds(2000), milliseconds(1500)};
};

// The server read the report and may have stored it: sending it again is the sender's
// choice, made with back-off, never the HTTP layer's own.
TEST_F(PosterFaults, ServerClosingAfterReadingGetsEachReportOnce) {
  server.answer = [](QTcpSocket* socket, const RecordingHttpServer::Request&) { socket->close(); };
  Post(1);
  Post(2);
  ASSERT_TRUE(WaitUntil([&] { return answers.size() == 2; }));
  RunEventsFor(300);
  EXPECT_EQ(server.requests.size(), 2u);
  for (const auto& [id, answer] : answers) {
    EXPECT_EQ(answer.status, 0) << id;
    EXPECT_FALSE(answer.text.empty()) << id;
  }
}

// A server answering a byte at a time is cut off at the deadline: without a whole status
// line there is no answer (the sender retries later); with one, its status is the answer.
TEST_F(PosterFaults, AServerAnsweringAByteAtATimeIsCutOffAtTheDeadline) {
  std::vector<std::unique_ptr<QTimer>> tricklers;
  server.answer = [&](QTcpSocket* socket, const RecordingHttpServer::Request& request) {
    const QByteArray answer =
        request.path.endsWith("/slow-status")
            ? QByteArray("HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok")
            : "HTTP/1.1 201 Created\r\nContent-Length: 10000\r\n\r\n" + QByteArray(10000, 'x');
    const std::size_t at_once = request.path.endsWith("/slow-status") ? 0 : answer.indexOf("xx");
    socket->write(answer.left(static_cast<qsizetype>(at_once)));
    auto& timer = tricklers.emplace_back(std::make_unique<QTimer>());
    auto sent = std::make_shared<qsizetype>(static_cast<qsizetype>(at_once));
    QObject::connect(timer.get(), &QTimer::timeout, socket, [socket, answer, sent] {
      if (*sent < answer.size()) socket->write(answer.mid((*sent)++, 1));
    });
    timer->start(100);  // well inside the transfer timeout, so only the deadline can end it
  };
  poster->Post(1, server.Url("/slow-status").toStdString(), "frame=C0FFEE");
  poster->Post(2, server.Url("/slow-body").toStdString(), "frame=C0FFEE");
  ASSERT_TRUE(WaitUntil([&] { return answers.size() == 2; }, 8000));
  std::sort(answers.begin(), answers.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  EXPECT_EQ(answers[0].second.status, 0);
  EXPECT_EQ(answers[0].second.text, "no whole answer within the deadline of 1500 ms");
  EXPECT_EQ(answers[1].second.status, 201);
  EXPECT_LT(answers[1].second.text.size(), 100u);
}

// The adapter reads the first kReadAnswerOctets of the body and hangs up on the rest.
constexpr qint64 kAnswerOctets = 100'000'000;

TEST_F(PosterFaults, AHugeAnswerIsCutAfterWhatIsKept) {
  const QByteArray chunk(64 * 1024, 'y');
  qint64 sent = 0;
  server.answer = [&](QTcpSocket* socket, const RecordingHttpServer::Request&) {
    socket->write("HTTP/1.1 201 Created\r\nContent-Type: text/plain\r\nContent-Length: " +
                  QByteArray::number(kAnswerOctets) + "\r\n\r\n");
    const auto more = [socket, &sent, &chunk] {
      while (sent < kAnswerOctets && socket->bytesToWrite() < 4 * chunk.size()) {
        socket->write(chunk);
        sent += chunk.size();
      }
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
  };
  Post(1);
  ASSERT_TRUE(WaitUntil([&] { return answers.size() == 1; }));
  RunEventsFor(200);
  EXPECT_EQ(answers[0].second.status, 201);
  EXPECT_EQ(answers[0].second.text.size(), static_cast<std::size_t>(HttpPoster::kReadAnswerOctets));
  // What the server could push before the hang-up: the kept part and what the socket buffers
  // and Qt's network thread took meanwhile (0.4 MB in an optimised build, up to 20 MB
  // under the sanitizers), far from the whole.
  EXPECT_LT(sent, kAnswerOctets / 2);
  RecordProperty("octets_sent", std::to_string(sent));
}

}  // namespace
}  // namespace orvante::sharing
