// The web server on a real loopback port: what it refuses, and that refusing changes nothing.
#include <gtest/gtest.h>

#include <QTcpSocket>
#include <filesystem>

#include "tests/support/sim_process.h"
#include "tests/support/temp_folder.h"
#include "web/page_json.h"
#include "web/qt/tests/test_station.h"

namespace orvante::web {
namespace {

using test_support::SimProcess;
using test_support::TempFolder;
using test_support::WaitUntil;

// Sends raw request bytes on a new connection and gives everything the server sends back
// before it closes or falls silent.
QByteArray Exchange(quint16 port, const QByteArray& request) {
  // Each call opens its own connection, so a request that the server refuses and closes cannot
  // disturb the next case.
  QTcpSocket socket;
  socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
  EXPECT_TRUE(WaitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
  socket.write(request);
  QByteArray answer;
  // The answer is built up across polls and handed back as it stands when the wait ends, whether
  // or not it is complete.
  WaitUntil([&] {
    answer += socket.readAll();
    // Until the blank line that ends the head has arrived, the only reason to stop is that the
    // server has closed the connection.
    const qsizetype end = answer.indexOf("\r\n\r\n");
    if (end < 0) return socket.state() != QAbstractSocket::ConnectedState;
    const qsizetype length_at = answer.indexOf("Content-Length: ");
    // An event stream has no Content-Length and stays open. StartEvents writes its station message
    // before its latest message, so seeing "event: latest" means both first messages are already
    // in the answer.
    if (length_at < 0 || answer.startsWith("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream")) {
      return socket.state() != QAbstractSocket::ConnectedState || answer.contains("event: latest");
    }
    // The 16 skips "Content-Length: ". For "Content-Length: 42\r\n" the slice runs up to the '\r'
    // and gives 42.
    const qsizetype length =
        answer.mid(length_at + 16, answer.indexOf('\r', length_at) - length_at - 16).toLongLong();
    // The answer is complete when the body length fits after the head. With the head ending at
    // 100, that is 100 + 4 + 42 = 146 bytes. A HEAD answer announces a length but sends no body,
    // so its head alone is enough.
    return answer.size() >= end + 4 + length || request.startsWith("HEAD");
  });
  return answer;
}

int StatusOf(const QByteArray& answer) {
  // "HTTP/1.1 " is 9 bytes and the three status digits follow it. Anything else, such as an empty
  // answer from a failed connection, gives 0.
  return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
}

QByteArray Body(const QByteArray& answer) {
  return answer.mid(answer.indexOf("\r\n\r\n") + 4);
}

// dir is declared before station, so the folder exists while the station is built in it and
// outlives the station when both are destroyed.
struct WebServerTest : testing::Test {
  TempFolder dir;
  TestStation station{dir.path().string()};
};

TEST_F(WebServerTest, RefusesWhatItDoesNotServeAndChangesNothing) {
  SimProcess sim({QStringLiteral("--count"), QStringLiteral("5"), QStringLiteral("--rate"),
                  QStringLiteral("1000")});
  station.Connect(sim.port());
  // The history must hold all five simulated frames before the baseline is taken.
  ASSERT_TRUE(WaitUntil([&] { return station.station.history().Count() == 5; }));
  // A port of 0 would mean the station's web server is not listening.
  ASSERT_NE(station.port, 0);
  // The frames written and counted by the archive's thread.
  station.station.SettleArchive();
  // Status() is read and the archive settled again before the baseline, the same sequence used
  // after the requests, so both snapshots are taken alike.
  station.source.Status();
  station.station.SettleArchive();
  const StationStatus status_before = station.source.Status();
  const std::string latest_before = LatestJson(station.source.Latest());
  // The archive's size on disk is part of the baseline, so any write caused by a refused request
  // would show.
  const auto archive_before = std::filesystem::file_size(dir.path() / "archive.sqlite");

  struct Case {
    QByteArray request;
    int status;
  };
  const QByteArray host = "Host: 127.0.0.1\r\n";
  // Methods other than GET and HEAD get 405, and unknown paths get 404, including a traversal and
  // the archive file itself. An unknown series field gets 400, a 5000-byte target 414 and a
  // 20000-byte header 431.
  const Case cases[] = {
      {"POST /api/station HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\n{}", 405},
      {"PUT / HTTP/1.1\r\n" + host + "Content-Length: 1\r\n\r\nx", 405},
      {"DELETE /api/latest HTTP/1.1\r\n" + host + "\r\n", 405},
      {"GET /etc/passwd HTTP/1.1\r\n" + host + "\r\n", 404},
      {"GET /../conf.ini HTTP/1.1\r\n" + host + "\r\n", 404},
      {"GET /archive.sqlite HTTP/1.1\r\n" + host + "\r\n", 404},
      {"GET /api/series?field=nope HTTP/1.1\r\n" + host + "\r\n", 400},
      {"GET /?" + QByteArray(5000, 'a') + " HTTP/1.1\r\n" + host + "\r\n", 414},
      {"GET / HTTP/1.1\r\n" + host + "X-Big: " + QByteArray(20000, 'b') + "\r\n\r\n", 431},
  };
  for (const Case& c : cases) {
    const QByteArray answer = Exchange(station.port, c.request);
    EXPECT_EQ(StatusOf(answer), c.status) << c.request.left(60).toStdString() << "\n"
                                          << answer.left(200).toStdString();
    // Every refusal carries a JSON error body, not just a status.
    if (StatusOf(answer) >= 400) {
      EXPECT_TRUE(Body(answer).startsWith("{\"error\":"));
    }
  }
  // Headers far beyond what the server reads are refused as they arrive.
  const QByteArray huge =
      Exchange(station.port,
               "GET / HTTP/1.1\r\n" + host + "X-Huge: " + QByteArray(200000, 'h') + "\r\n\r\n");
  EXPECT_EQ(StatusOf(huge), 431) << huge.left(100).toStdString();

  station.source.Status();
  station.station.SettleArchive();
  const StationStatus status_after = station.source.Status();
  // After all the refusals, nothing the station counts, captures or archives has moved, and the
  // history still holds exactly the five frames.
  EXPECT_EQ(status_after.counters.received, status_before.counters.received);
  EXPECT_EQ(status_after.archive.receptions, status_before.archive.receptions);
  EXPECT_EQ(status_after.capture.size, status_before.capture.size);
  EXPECT_EQ(LatestJson(station.source.Latest()), latest_before);
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "archive.sqlite"), archive_before);
  EXPECT_EQ(station.station.history().Count(), 5);
}

TEST_F(WebServerTest, ServesThePageJsonSeriesAndLiveEvents) {
  SimProcess sim({QStringLiteral("--count"), QStringLiteral("30"), QStringLiteral("--rate"),
                  QStringLiteral("1000")});
  station.Connect(sim.port());
  ASSERT_TRUE(WaitUntil([&] { return station.station.history().Count() == 30; }));

  // The page is served with its script inline, so its body contains the whole script text.
  const QByteArray page = Exchange(station.port, "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(StatusOf(page), 200);
  EXPECT_TRUE(Body(page).contains(
      QByteArray(PageScript().data(), static_cast<qsizetype>(PageScript().size()))));
  const QByteArray head = Exchange(station.port, "HEAD /page.js HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(StatusOf(head), 200);
  // HEAD announces the script's real length, yet Exchange stops after the head and no body
  // follows.
  EXPECT_TRUE(
      head.contains("Content-Length: " + QByteArray::number(qsizetype(PageScript().size()))));
  EXPECT_TRUE(Body(head).isEmpty());

  // The newest record follows within a moment.
  const std::string newest = LatestJson(station.source.Latest());
  QByteArray latest;
  EXPECT_TRUE(WaitUntil([&] {
    latest = Exchange(station.port, "GET /api/latest HTTP/1.1\r\nHost: x\r\n\r\n");
    return Body(latest).toStdString() == newest;
  }));
  EXPECT_EQ(StatusOf(latest), 200);

  // RecordAt counts from 1, so with 30 records this is the newest one, the same record Latest()
  // gives.
  const std::string rx = station.station.history().RecordAt(30).RxTimestamp;
  // The span from 2000 to 2100 covers every archived frame, so all 30 must come back as samples.
  const QByteArray series =
      Exchange(station.port,
               "GET /api/series?field=3&from=2000-01-01&to=2100-01-01 HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(StatusOf(series), 200) << series.toStdString();
  EXPECT_TRUE(Body(series).contains("\"samples\":30,")) << Body(series).left(300).toStdString();

  const QByteArray events = Exchange(station.port, "GET /api/events HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_TRUE(events.startsWith("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream"));
  // The stream opens with the station report, whose JSON starts with "now".
  EXPECT_TRUE(events.contains("event: station\ndata: {\"now\":"));
  // The latest message in the stream carries the newest record's reception time.
  EXPECT_TRUE(events.contains(QByteArray::fromStdString("\"rx_time\":\"" + rx + "\"")));
}

}  // namespace
}  // namespace orvante::web

namespace orvante::web {
namespace {

TEST(ParseListenAddressTest, TakesHostAndPortOnly) {
  struct Case {
    const char* text;
    bool good;
    const char* address;
    quint16 port;
  };
  const Case cases[] = {
      {"127.0.0.1:8088", true, "127.0.0.1", 8088},
      {"0.0.0.0:80", true, "0.0.0.0", 80},
      {"localhost:9000", true, "127.0.0.1", 9000},
      {"[::1]:8088", true, "::1", 8088},
      {"127.0.0.1:0", true, "127.0.0.1", 0},
      {"::1:8088", false, "", 0},
      {"127.0.0.1", false, "", 0},
      {"127.0.0.1:65536", false, "", 0},
      {"127.0.0.1:http", false, "", 0},
      {"example.org:80", false, "", 0},
      {":8088", false, "", 0},
  };
  for (const Case& c : cases) {
    QHostAddress address;
    quint16 port = 1;
    QString error;
    const bool good = ParseListenAddress(QString::fromLatin1(c.text), &address, &port, &error);
    EXPECT_EQ(good, c.good) << c.text;
    if (good) {
      EXPECT_EQ(address, QHostAddress(QString::fromLatin1(c.address))) << c.text;
      EXPECT_EQ(port, c.port) << c.text;
    } else {
      // Every refusal explains itself in error.
      EXPECT_FALSE(error.isEmpty()) << c.text;
    }
  }
}

}  // namespace
}  // namespace orvante::web
