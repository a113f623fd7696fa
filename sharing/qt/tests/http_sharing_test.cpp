// The sender behind the real HTTP adapter, against a recording server on loopback.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSslSocket>
#include <QTimer>
#include <QUrlQuery>
#include <set>

#include "orvante/version.h"
#include "sharing/form.h"
#include "sharing/qt/http_poster.h"
#include "sharing/qt/sharing_wiring.h"
#include "sharing/sender.h"
#include "sharing/tests/memory_outbox.h"
#include "tests/support/event_loop.h"
#include "tests/support/recording_http_server.h"
#include "tools/beacon_encoder.h"
#include "tools/beacon_simulation.h"

namespace orvante::sharing {
namespace {

using Reply = test_support::RecordingHttpServer::Reply;
using std::chrono::seconds;

using test_support::RunEventsFor;
using test_support::WaitUntil;

// Raw octets of simulated beacon number index, in a std::string as the outbox and SharingForm take
// them; Beacon(0) is 272 octets, hence the 544 hex digits checked below.
std::string Beacon(int index) {
  const tools::BeaconOctets octets = tools::EncodeBeacon(tools::SimulatedBeacon(5, index));
  return std::string(reinterpret_cast<const char*>(octets.data()), octets.size());
}

// Minutes, seconds and milliseconds come from index: 1 gives "2026-12-13 10:00:01.001", 61 gives
// "10:01:01.061"; indices below 3600 give distinct stamps, which the tests counting distinct
// timestamps rely on.
std::string Stamp(int index) {
  char text[32];
  std::snprintf(text, sizeof text, "2026-12-13 10:%02d:%02d.%03d", index / 60 % 60, index % 60,
                index % 1000);
  return text;
}

// QUrlQuery leaves '+' as it is, so blanks sent as '+' are turned back first; a literal '+' was
// sent as %2B and survives this.
QByteArray Field(const test_support::RecordingHttpServer::Request& request, const char* name) {
  QByteArray body = request.body;
  body.replace('+', ' ');
  return QUrlQuery(QString::fromLatin1(body))
      .queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded)
      .toLatin1();
}

// The outbox, sender and HTTP adapter as the program joins them, with the time held
// by the test and a timer pumping the sender as the program's timer does.
struct HttpForwarding : testing::Test {
  // The test's clock drives the 10 ms pump, so retries fall due only when a test advances now.
  void SetUpForwarder(std::size_t max_in_flight = Sender::kDefaultInFlight) {
    ASSERT_TRUE(server.Start());
    settings.url = server.Url().toStdString();
    settings.callsign = "DL1ABC-7";
    settings.latitude = 48.1351;
    settings.longitude = 11.582;
    settings.norad_id = 99999;
    sender.emplace(settings, "0.1", outbox, poster, max_in_flight);
    QObject::connect(&pump, &QTimer::timeout, [this] { sender->Pump(now); });
    // Started after the sender is emplaced, since the pump's lambda dereferences it.
    pump.start(10);
  }

  // Frames 1 to n, in the order of reception.
  void Receive(int first, int last) {
    for (int index = first; index <= last; ++index)
      outbox.Add(Stamp(index), Beacon(index));
  }

  // Every recorded request's timestamp in arrival order, repeats included.
  std::vector<QByteArray> RecordedStamps() const {
    std::vector<QByteArray> stamps;
    for (const auto& request : server.requests)
      stamps.push_back(Field(request, "timestamp"));
    return stamps;
  }

  test_support::RecordingHttpServer server;
  MemoryOutbox outbox;
  SharingSettings settings;
  // Stands still between the test's own steps, so back-off times compare exactly.
  SharingTime now{std::chrono::sys_days(std::chrono::year(2026) / 12 / 13) +
                  std::chrono::hours(10)};
  std::optional<Sender> sender;
  // Declared after sender so it is destroyed first: its destructor disconnects and aborts running
  // replies before the sender its handler calls is gone.
  HttpPoster poster{
      [this](std::int64_t id, PostAnswer answer) { sender->OnAnswer(id, answer, now); },
      std::chrono::milliseconds(500)};
  QTimer pump;
};

TEST_F(HttpForwarding, KnownFrameArrivesWithTheExactFormFields) {
  SetUpForwarder();
  outbox.Add("2026-12-13 10:00:01.000", Beacon(0));
  ASSERT_TRUE(WaitUntil([&] { return outbox.rows.empty(); }));
  ASSERT_EQ(server.requests.size(), 1u);
  const auto& request = server.requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/api/telemetry/");
  EXPECT_EQ(request.content_type, "application/x-www-form-urlencoded");
  EXPECT_EQ(request.user_agent.toStdString(), "orvante/" + std::string(orvante::kProjectVersion));
  // Byte for byte equal to SharingForm, so field order and encoding are checked along with the
  // decoded values below.
  EXPECT_EQ(request.body.toStdString(),
            SharingForm(settings, "2026-12-13 10:00:01.000", Beacon(0), "0.1"));
  EXPECT_EQ(Field(request, "noradID"), "99999");
  EXPECT_EQ(Field(request, "source"), "DL1ABC-7");
  EXPECT_EQ(Field(request, "timestamp"), "2026-12-13T10:00:01.000Z");
  EXPECT_EQ(Field(request, "frame"), QByteArray::fromStdString(Beacon(0)).toHex().toUpper());
  EXPECT_EQ(Field(request, "frame").size(), 544);
  EXPECT_EQ(Field(request, "locator"), "longLat");
  EXPECT_EQ(Field(request, "longitude"), "11.5820E");
  EXPECT_EQ(Field(request, "latitude"), "48.1351N");
  EXPECT_EQ(Field(request, "version"), "0.1");
  EXPECT_EQ(sender->Counts(now).delivered_today, 1u);
  EXPECT_EQ(sender->Counts(now).last_answer, "200");
}

TEST_F(HttpForwarding, OneAtATimeTheServerSeesTheOrderOfReception) {
  // One request in flight, so each frame waits for the answer to the one before.
  SetUpForwarder(1);
  Receive(1, 20);
  ASSERT_TRUE(WaitUntil([&] { return outbox.rows.empty(); }));
  std::vector<QByteArray> expected;
  for (int index = 1; index <= 20; ++index) {
    expected.push_back(QByteArray::fromStdString(IsoTimestamp(Stamp(index))));
  }
  EXPECT_EQ(RecordedStamps(), expected);
}

TEST_F(HttpForwarding, ServerDownForAWhileThenUpGetsEveryFrameOnce) {
  SetUpForwarder();
  const quint16 port = server.port();
  server.Stop();
  Receive(1, 10);
  ASSERT_TRUE(WaitUntil([&] { return sender->Counts(now).next_retry.has_value(); }));
  EXPECT_EQ(sender->Counts(now).next_retry, now + seconds(30));
  // rfind at position 0 is a starts-with test; the silent-server test shows the full text.
  EXPECT_EQ(sender->Counts(now).last_answer.rfind("no answer: ", 0), 0u);

  // Still down at the first retry; frames keep arriving meanwhile.
  Receive(11, 30);
  // Makes the first retry due; it fails too, and the next moves 60 s ahead, twice the first
  // back-off.
  now += seconds(30);
  // Both requests of the round have failed: none can reach the server once it is back.
  ASSERT_TRUE(WaitUntil([&] {
    // Waiting for no request in flight too: one still open could reach the restarted server and
    // spoil the counts.
    return sender->Counts(now).next_retry == now + seconds(60) && sender->InFlight() == 0;
  }));
  EXPECT_EQ(sender->Counts(now).queued, 30u);

  ASSERT_TRUE(server.Start(port));
  // One second short of the retry: the server is up, but nothing goes early.
  now += seconds(59);
  RunEventsFor(200);
  EXPECT_TRUE(server.requests.empty());  // the retry is not due yet
  now += seconds(1);
  ASSERT_TRUE(WaitUntil([&] { return outbox.rows.empty(); }));

  const std::vector<QByteArray> stamps = RecordedStamps();
  EXPECT_EQ(stamps.size(), 30u);
  // 30 distinct stamps among 30 requests: each frame arrived exactly once.
  EXPECT_EQ(std::set<QByteArray>(stamps.begin(), stamps.end()).size(), 30u);
  const SharingCounts counts = sender->Counts(now);
  EXPECT_EQ(counts.delivered_today, 30u);
  EXPECT_EQ(counts.queued, 0u);
  EXPECT_FALSE(counts.next_retry.has_value());
}

TEST_F(HttpForwarding, SilentOrFailingServerMeansRetryLater) {
  SetUpForwarder(1);
  server.SetReply(Reply::kSilent);
  Receive(1, 2);
  ASSERT_TRUE(WaitUntil([&] { return sender->Counts(now).next_retry.has_value(); }));
  // With one request in flight, the second frame waits behind the first's retry.
  EXPECT_EQ(server.requests.size(), 1u);
  EXPECT_EQ(sender->Counts(now).last_answer, "no answer: timed out after 500 ms");

  server.SetReply(Reply::kServerError);
  now += seconds(30);
  // A 500 is retried like the silence, with the back-off doubled.
  ASSERT_TRUE(WaitUntil([&] { return sender->Counts(now).next_retry == now + seconds(60); }));
  EXPECT_EQ(sender->Counts(now).last_answer, "500 database busy");

  server.SetReply(Reply::kOk);
  now += seconds(60);
  ASSERT_TRUE(WaitUntil([&] { return outbox.rows.empty(); }));
  // The frame is sent again after each failure, and the one behind it only once.
  const std::vector<QByteArray> expected = {"2026-12-13T10:00:01.001Z", "2026-12-13T10:00:01.001Z",
                                            "2026-12-13T10:00:01.001Z", "2026-12-13T10:00:02.002Z"};
  EXPECT_EQ(RecordedStamps(), expected);
}

TEST_F(HttpForwarding, RejectedFrameIsKeptWithTheAnswerAndNotSentAgain) {
  SetUpForwarder(1);
  // A 400 is a verdict on the frame itself: counted as failed, never retried.
  server.SetReply(Reply::kBadRequest);
  Receive(1, 1);
  ASSERT_TRUE(WaitUntil([&] { return sender->Counts(now).failed == 1; }));
  server.SetReply(Reply::kOk);
  Receive(2, 2);
  ASSERT_TRUE(WaitUntil([&] { return sender->Counts(now).delivered_today == 1; }));
  now += seconds(3600);
  RunEventsFor(200);
  // The rejected frame and the next one, each once, though an hour has passed.
  EXPECT_EQ(server.requests.size(), 2u);
  // The delivered row is gone; the rejected one stays with the server's status and body.
  EXPECT_EQ(outbox.rows.size(), 1u);
  EXPECT_EQ(outbox.rows.begin()->second.status, 400);
  EXPECT_EQ(outbox.rows.begin()->second.answer, "{\"frame\": [\"not a hex frame\"]}");
  const SharingCounts counts = sender->Counts(now);
  EXPECT_EQ(counts.failed, 1u);
  EXPECT_EQ(counts.queued, 0u);
}

TEST_F(HttpForwarding, AWrongPathPausesSharingWithEveryFrameKeptUntilRetried) {
  SetUpForwarder();
  // Every request gets a 404 until answer is cleared below.
  server.answer = [](QTcpSocket* socket, const test_support::RecordingHttpServer::Request&) {
    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nNot Found");
  };
  Receive(1, 5);
  ASSERT_TRUE(
      WaitUntil([&] { return !sender->Counts(now).paused.empty() && !sender->InFlight(); }));
  // A pause waits for RetryRefused, not for a back-off, so an hour brings nothing new.
  now += seconds(3600);
  RunEventsFor(200);
  const std::size_t refused_requests = server.requests.size();
  EXPECT_LE(refused_requests, 2u) << "at most the requests in flight when the first answer came";
  SharingCounts counts = sender->Counts(now);
  EXPECT_EQ(counts.paused, "404 Not Found");
  // Refused frames stay queued and none count as failed, unlike a 400.
  EXPECT_EQ(counts.queued, 5u);
  EXPECT_EQ(counts.failed, 0u);

  server.answer = nullptr;
  sender->RetryRefused(now);
  ASSERT_TRUE(WaitUntil([&] { return outbox.rows.empty(); }));
  // Every frame is sent again, the refused ones included.
  EXPECT_EQ(server.requests.size(), refused_requests + 5);
  counts = sender->Counts(now);
  EXPECT_EQ(counts.paused, "");
  EXPECT_EQ(counts.delivered, 5u);
}

TEST(HttpPoster, SpeaksTlsSoAPlainServerFailsTheHandshake) {
  ASSERT_TRUE(QSslSocket::supportsSsl()) << "Qt without a TLS backend";
  test_support::RecordingHttpServer server;
  ASSERT_TRUE(server.Start());
  std::optional<PostAnswer> answer;
  HttpPoster poster([&](std::int64_t, PostAnswer a) { answer = a; },
                    std::chrono::milliseconds(500));
  // A plain server fails the TLS handshake, so it records no request and the answer has status 0.
  poster.Post(1, "https://127.0.0.1:" + std::to_string(server.port()) + "/", "x=1");
  ASSERT_TRUE(WaitUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(answer->status, 0);
  EXPECT_TRUE(server.requests.empty());
  EXPECT_FALSE(answer->text.empty());
}

TEST(SharingWiring, FrameEnteringTheOutboxIsSentAtOnceAndCountedToday) {
  test_support::RecordingHttpServer server;
  ASSERT_TRUE(server.Start());
  settings::SharingKeys keys;
  keys.sids = "YES";
  keys.url = server.Url().toStdString();
  keys.callsign = "DL1ABC";
  keys.latitude = "-33.9";
  keys.longitude = "18.4";
  keys.norad_id = "99999";
  MemoryOutbox outbox;
  Sharing sharing(keys, "0.1");
  SharingWiring wiring(sharing);
  // Start comes before Run, as Run requires.
  sharing.Start(&outbox, wiring.poster());
  wiring.Run();
  outbox.Add("2026-12-13 10:00:00.000", Beacon(1));
  // Reaches the wiring's Wake through the callback it set.
  sharing.FrameQueued();
  // Shorter than the wiring's 1 s timer, so delivery must come from the wake, not a tick.
  ASSERT_TRUE(WaitUntil([&] { return outbox.rows.empty(); }, 900));
  ASSERT_EQ(server.requests.size(), 1u);
  EXPECT_EQ(Field(server.requests[0], "latitude"), "33.9000S");
  EXPECT_EQ(sharing.Counts(SharingWiring::Now()).delivered_today, 1u);
}

}  // namespace
}  // namespace orvante::sharing
