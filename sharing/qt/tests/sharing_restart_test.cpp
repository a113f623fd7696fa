// Sharing over the archive's outbox across program runs, against a recording server.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QUrlQuery>
#include <optional>

#include "archive/tests/archive_fixture.h"
#include "sharing/archive_outbox.h"
#include "sharing/qt/sharing_wiring.h"
#include "tests/support/event_loop.h"
#include "tests/support/recording_http_server.h"

namespace orvante::sharing {
namespace {

using archive::ArchiveFolder;
using archive::Beacon;
using archive::Stamp;

using test_support::WaitUntil;

QByteArray Timestamp(const test_support::RecordingHttpServer::Request& request) {
  return QUrlQuery(QString::fromLatin1(request.body))
      .queryItemValue(QStringLiteral("timestamp"), QUrl::FullyDecoded)
      .toLatin1();
}

// One run of the program's sharing: the archive, its outbox, the sender and the HTTP
// adapter, started as the program starts them.
struct ProgramRun {
  ProgramRun(const std::string& path, const QByteArray& url)
      : archive(path), outbox(path), sharing(Keys(url), "0.1"), wiring(sharing, kTimeout) {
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
    const auto octets = Beacon(n);
    writer.Add(octets, Stamp(n), archive::Road::Live, "127.0.0.1:8001",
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
    QByteArray stamp = QByteArray::fromStdString(Stamp(n));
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

}  // namespace
}  // namespace orvante::sharing
