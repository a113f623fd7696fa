// Sharing over the archive's outbox across program runs, against a recording server.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QUrlQuery>
#include <optional>
#include <set>

#include "archive/tests/archive_fixture.h"
#include "sharing/archive_outbox.h"
#include "sharing/qt/sharing_wiring.h"
#include "tests/support/event_loop.h"
#include "tests/support/recording_http_server.h"

namespace orvante::sharing {
namespace {

using archive::ArchiveFolder;

using test_support::WaitUntil;

QByteArray Timestamp(const test_support::RecordingHttpServer::Request& request) {
  return QUrlQuery(QString::fromLatin1(request.body))
      .queryItemValue(QStringLiteral("timestamp"), QUrl::FullyDecoded)
      .toLatin1();
}

// One run of the program's sharing: the archive, its outbox, the sender and the HTTP
// adapter, started as the program starts them.
struct ProgramRun {
  ProgramRun(const std::string& path, const QByteArray& url,
             int outbox_busy_timeout_ms = archive::Archive::kBusyTimeoutMs)
      : archive(path),
        outbox(path, {}, outbox_busy_timeout_ms),
        sharing(Keys(url), "0.1"),
        wiring(sharing, kTimeout) {
    sharing.Start(&outbox, wiring.poster());
    wiring.Run();
  }

  static settings::SharingKeys Keys(const QByteArray& url) {
    settings::SharingKeys keys;
    keys.sids = "YES";
    keys.url = url.toStdString();
    keys.callsign = "DL1ABC";
    keys.latitude = "48.1351";
    keys.longitude = "11.582";
    keys.norad_id = "99999";
    return keys;
  }

  // A live frame as the live road stores it.
  void ReceiveLive(int n) {
    archive::ArchiveWriter writer(archive, 1);
    const auto octets = archive::Beacon(n);
    writer.Add(octets, archive::Stamp(n), archive::Road::Live, "127.0.0.1:8001",
               sharing.SharesLiveFrame(octets.size()));
    writer.Commit();
    wiring.Wake();
  }

  static constexpr std::chrono::milliseconds kTimeout{300};
  archive::Archive archive;
  ArchiveOutbox outbox;
  Sharing sharing;
  SharingWiring wiring;
};

TEST(SharingRestart, FramesLeftInTheOutboxAreDeliveredOnceByTheNextRun) {
  ArchiveFolder folder;
  test_support::RecordingHttpServer server;
  ASSERT_TRUE(server.Start());
  const quint16 port = server.port();
  const QByteArray url = server.Url();
  server.SetReply(test_support::RecordingHttpServer::Reply::kBadRequest);
  {
    ProgramRun first(folder / "a.sqlite", url);
    first.ReceiveLive(1);
    ASSERT_TRUE(WaitUntil([&] { return first.outbox.RejectedCount() == 1; }));
    // The server goes away; five more frames come in and wait.
    server.Stop();
    for (int n = 2; n <= 6; ++n)
      first.ReceiveLive(n);
    ASSERT_TRUE(WaitUntil(
        [&] { return first.sharing.Counts(SharingWiring::Now()).next_retry.has_value(); }));
    EXPECT_EQ(first.outbox.WaitingCount(), 5u);
  }
  ASSERT_TRUE(server.Start(port));
  server.SetReply(test_support::RecordingHttpServer::Reply::kOk);
  ProgramRun second(folder / "a.sqlite", url);
  ASSERT_TRUE(WaitUntil([&] { return second.outbox.WaitingCount() == 0; }));
  std::vector<QByteArray> stamps;
  for (std::size_t i = 1; i < server.requests.size(); ++i)
    stamps.push_back(Timestamp(server.requests[i]));
  std::sort(stamps.begin(), stamps.end());
  std::vector<QByteArray> expected;
  for (int n = 2; n <= 6; ++n) {
    QByteArray stamp = QByteArray::fromStdString(archive::Stamp(n));
    stamp[10] = 'T';
    expected.push_back(stamp + "Z");
  }
  EXPECT_EQ(stamps, expected);
  const SharingCounts counts = second.sharing.Counts(SharingWiring::Now());
  EXPECT_EQ(counts.delivered_today, 5u);
  EXPECT_EQ(counts.failed, 1u) << "the refused frame is kept, and not sent again";
  EXPECT_EQ(server.requests.size(), 6u);
  EXPECT_EQ(second.archive.GetSummary().receptions, 6);
}

// Another program holds the archive's lock while the server takes two frames: their
// deliveries cannot be recorded, so nothing new is sent (a restart would send every
// unrecorded frame again); once the lock goes they are recorded and the rest follow, each
// frame reaching the server once, and a restart sends nothing.
TEST(SharingRestart, NothingNewIsSentWhileADeliveryCannotBeRecorded) {
  ArchiveFolder folder;
  const std::string path = folder / "a.sqlite";
  test_support::RecordingHttpServer server;
  ASSERT_TRUE(server.Start());
  archive::Archive other_program(path);
  bool locked = false;
  server.on_request = [&](const test_support::RecordingHttpServer::Request&) {
    if (locked) return;
    other_program.connection().Execute("BEGIN IMMEDIATE");
    locked = true;
  };
  {
    ProgramRun run(path, server.Url(), 50);
    for (int n = 1; n <= 6; ++n)
      run.ReceiveLive(n);
    ASSERT_TRUE(WaitUntil([&] { return run.outbox.Unrecorded() == 2; }));
    // Turns of the sender (one a second) while the lock is held.
    WaitUntil([] { return false; }, 2500);
    EXPECT_EQ(server.requests.size(), 2u) << "sent while deliveries were unrecorded";
    EXPECT_EQ(run.sharing.Counts(SharingWiring::Now()).unrecorded, 2u);
    other_program.connection().Execute("COMMIT");
    ASSERT_TRUE(WaitUntil([&] { return run.outbox.WaitingCount() == 0; }, 10000));
    EXPECT_EQ(run.outbox.Unrecorded(), 0u);
  }
  ASSERT_EQ(server.requests.size(), 6u);
  std::set<QByteArray> stamps;
  for (const auto& request : server.requests)
    stamps.insert(Timestamp(request));
  EXPECT_EQ(stamps.size(), 6u) << "a frame sent twice";

  ProgramRun restarted(path, server.Url());
  WaitUntil([] { return false; }, 1500);
  EXPECT_EQ(server.requests.size(), 6u) << "a delivered frame sent again after a restart";
}

}  // namespace
}  // namespace orvante::sharing
