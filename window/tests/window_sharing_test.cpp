// Frame sharing as the window starts it from conf.ini and the live road feeds it.
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QTreeWidget>

#include "archive/outbox.h"
#include "archive/tests/archive_fixture.h"
#include "intake/kiss.h"
#include "sharing/qt/sharing_wiring.h"
#include "tests/support/event_loop.h"
#include "tests/support/recording_http_server.h"
#include "window/tests/window_fixture.h"

namespace orvante::window {
namespace {

using test_support::WaitUntil;

constexpr const char* kGoodKeys = "CALLSIGN=DL1ABC\r\nLATITUDE=48.1\r\nLONGITUDE=11.5\r\n";

// The window started with sharing to a recording server; extra_keys end the conf.ini.
class WindowSharing : public testing::Test {
 protected:
  void Start(const std::string& extra_keys) {
    ASSERT_TRUE(server_.Start());
    std::ofstream(folder_.filePath(QStringLiteral("conf.ini")).toStdString(), std::ios::binary)
        << "TCP_SERVER=127.0.0.1\r\nTCP_PORT=8001\r\nSIDS=YES\r\nSIDS_URL="
        << server_.Url().toStdString() << "\r\n"
        << extra_keys;
    Platform platform{&keys_, &dialog_, &messages_, &pump_};
    window_ = std::make_unique<MainWindow>(folder_.path(), platform);
  }

  station::Station& station() { return window_->station(); }
  const Form1Controls& form() const { return window_->controls(); }
  // A value of the station window's section "Frame sharing", as it is now.
  QString StationValue(const char* label) const {
    window_->station_window()->Refresh();
    return window_->station_window()->ValueOf(QStringLiteral("Frame sharing"),
                                              QString::fromLatin1(label));
  }
  std::string Status() const { return window_->controls().status_line->text().toStdString(); }
  QString ArchiveValue(const char* label) const {
    window_->station_window()->Refresh();
    return window_->station_window()->ValueOf(QStringLiteral("Archive"),
                                              QString::fromLatin1(label));
  }
  std::string ArchivePath() const {
    return folder_.filePath(QStringLiteral("orvante_archive.sqlite")).toStdString();
  }

  // A live frame of the given length, as the KISS server sends it.
  void ReceiveLive(std::size_t length, int n) {
    auto octets = BeaconOctets(n);
    const std::string frame(reinterpret_cast<const char*>(octets.data()), length);
    station().OnLiveBytes(intake::KissFrameOf(frame));
  }

  test_support::RecordingHttpServer server_;
  QTemporaryDir folder_;
  presentation::FakeKeyState keys_;
  station::FakeFileDialog dialog_;
  station::FakeMessageBox messages_;
  CountingEventPump pump_;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(WindowSharing, LiveBeaconsAreSentAndNothingElse) {
  Start(std::string(kGoodKeys) + "NORAD_ID=99999\r\n");
  ASSERT_TRUE(station().sharing().on()) << Status();
  ReceiveLive(272, 1);
  ReceiveLive(100, 2);
  ReceiveLive(272, 3);
  ASSERT_TRUE(WaitUntil([&] { return server_.requests.size() == 2; }));
  ASSERT_TRUE(WaitUntil([&] {
    return station().sharing().Counts(sharing::SharingWiring::Now()).delivered_today == 2;
  }));
  EXPECT_EQ(station().sharing().Counts(sharing::SharingWiring::Now()).queued, 0u);
  // Frames of a capture file are earlier receptions: they are archived, not sent.
  const std::string capture = folder_.filePath(QStringLiteral("old.kss")).toStdString();
  std::ofstream(capture, std::ios::binary) << archive::CaptureOf(10, 12);
  station().ImportKissFiles({capture});
  WaitUntil([] { return false; }, 300);
  EXPECT_EQ(server_.requests.size(), 2u);
  EXPECT_EQ(station().history().Count(), 5);
}

TEST_F(WindowSharing, BadKeySendsNothingAndTheStatusLineNamesIt) {
  Start(std::string(kGoodKeys) + "NORAD_ID=0\r\n");
  EXPECT_FALSE(station().sharing().on());
  EXPECT_EQ(Status(), "Frame sharing off: NORAD_ID \"0\" is not a positive whole number");
  form().show_station->trigger();
  EXPECT_EQ(StationValue("State"),
            QStringLiteral("off: NORAD_ID \"0\" is not a positive whole number"));
  ReceiveLive(272, 1);
  WaitUntil([] { return false; }, 300);
  EXPECT_TRUE(server_.requests.empty());
  const std::string path = folder_.filePath(QStringLiteral("orvante_archive.sqlite")).toStdString();
  archive::Archive archive(path);
  EXPECT_EQ(archive::Outbox(path).WaitingCount(), 0);
  EXPECT_EQ(archive.GetSummary().receptions, 1) << "the frame itself is archived";
}

TEST_F(WindowSharing, StationWindowShowsTheOutboxAndTheServersAnswers) {
  Start(std::string(kGoodKeys) + "NORAD_ID=99999\r\n");
  window_->show();
  form().show_station->trigger();
  EXPECT_EQ(StationValue("State"), QStringLiteral("on, to ") + QString::fromLatin1(server_.Url()));
  EXPECT_EQ(StationValue("Last delivery"), QStringLiteral("none yet"));
  ReceiveLive(272, 1);
  ASSERT_TRUE(WaitUntil(
      [&] { return station().sharing().Counts(sharing::SharingWiring::Now()).delivered; }));
  EXPECT_EQ(StationValue("Delivered"), QStringLiteral("1 today (UTC), 1 since start"));
  EXPECT_TRUE(StationValue("Last delivery").endsWith(QStringLiteral(" s ago)")));
  server_.SetReply(test_support::RecordingHttpServer::Reply::kServerError);
  ReceiveLive(272, 2);
  ASSERT_TRUE(WaitUntil([&] {
    return station().sharing().Counts(sharing::SharingWiring::Now()).next_retry.has_value();
  }));
  EXPECT_EQ(StationValue("Waiting in the outbox"), QStringLiteral("1"));
  EXPECT_TRUE(StationValue("Retrying").startsWith(QStringLiteral("next try ")));
  EXPECT_TRUE(StationValue("Last error").startsWith(QStringLiteral("500 database busy (")));
  EXPECT_EQ(StationValue("Last answer"), QStringLiteral("500 database busy"));
  EXPECT_EQ(StationValue("Refused by the server"), QStringLiteral("0"));

  // Writes the station window in this state to $ORVANTE_SHARING_SCREENSHOT when it is set.
  const QString screenshot = qEnvironmentVariable("ORVANTE_SHARING_SCREENSHOT");
  if (!screenshot.isEmpty()) {
    QCoreApplication::processEvents();
    EXPECT_TRUE(window_->station_window()->grab().save(screenshot));
  }
}

// Another program holds the archive's lock beyond the busy timeout: the live frames wait on
// the archive's thread, the station window shows them waiting and why, and once the lock
// is gone they are archived and shared, each once.
TEST_F(WindowSharing, FramesTheArchiveRefusedAreSharedOnceItTakesWritesAgain) {
  Start(std::string(kGoodKeys) + "NORAD_ID=99999\r\n");
  ASSERT_TRUE(station().sharing().on()) << Status();
  window_->show();
  form().show_station->trigger();
  archive::Archive other_program(ArchivePath());
  other_program.connection().Execute("BEGIN IMMEDIATE");
  for (int n = 1; n <= 3; ++n)
    ReceiveLive(272, n);
  ASSERT_TRUE(
      WaitUntil([&] { return Status().find("Frames not archived") != std::string::npos; }, 20000))
      << Status();
  EXPECT_EQ(station().history().Count(), 3);
  EXPECT_EQ(ArchiveValue("Frames waiting to be written"), QStringLiteral("3"));
  EXPECT_TRUE(ArchiveValue("Last error").contains(QStringLiteral("locked by another program")))
      << ArchiveValue("Last error").toStdString();
  EXPECT_TRUE(server_.requests.empty());
  // Writes the station window in this state to $ORVANTE_ARCHIVE_SCREENSHOT when it is set.
  const QString screenshot = qEnvironmentVariable("ORVANTE_ARCHIVE_SCREENSHOT");
  if (!screenshot.isEmpty()) {
    // Tall enough for every section down to the archive's.
    window_->station_window()->resize(960, 640);
    window_->station_window()->findChild<QTreeWidget*>()->scrollToBottom();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window_->station_window()->grab().save(screenshot));
  }

  other_program.connection().Execute("COMMIT");
  ASSERT_TRUE(WaitUntil(
      [&] { return station().sharing().Counts(sharing::SharingWiring::Now()).delivered == 3; },
      20000));
  EXPECT_EQ(server_.requests.size(), 3u);
  EXPECT_EQ(ArchiveValue("Frames waiting to be written"), QStringLiteral("0"));
  EXPECT_EQ(ArchiveValue("Last error"), QStringLiteral("none"));
  EXPECT_EQ(archive::Archive(ArchivePath()).GetSummary().receptions, 3);
}

// A second window on the same folders is not the station: no live road, no archive writes,
// no sharing, and it says why.
TEST_F(WindowSharing, ASecondWindowOnTheSameFoldersRefusesTheStationsRoles) {
  Start(std::string(kGoodKeys) + "NORAD_ID=99999\r\n");
  ASSERT_TRUE(station().sharing().on());
  Platform platform{&keys_, &dialog_, &messages_, &pump_};
  MainWindow second(folder_.path(), platform);
  const std::string status = second.controls().status_line->text().toStdString();
  EXPECT_NE(status.find(" is the station folder of "), std::string::npos) << status;
  EXPECT_TRUE(
      status.ends_with(": this window runs without the live road, archive writes and sharing"))
      << status;
  EXPECT_FALSE(second.controls().tcp_client_box->isEnabled());
  EXPECT_FALSE(second.station().sharing().on());
  second.controls().show_station->trigger();
  second.station_window()->Refresh();
  EXPECT_TRUE(second.station_window()
                  ->ValueOf(QStringLiteral("Station lock"), QStringLiteral("State"))
                  .startsWith(QStringLiteral("refused: ")));
  second.station().OnLiveBytes(intake::KissFrameOf(std::string(272, '\x01')));
  EXPECT_EQ(second.station().history().Count(), 0);
  EXPECT_EQ(archive::Archive(ArchivePath()).GetSummary().receptions, 0);
  // The first window goes on as the station.
  ReceiveLive(272, 1);
  ASSERT_TRUE(WaitUntil([&] { return server_.requests.size() == 1; }));
}

TEST_F(WindowSharing, WithoutAnArchiveSharingIsOffAndSaysWhy) {
  Start(std::string(kGoodKeys) + "NORAD_ID=99999\r\nARCHIVE=NO\r\n");
  EXPECT_FALSE(station().sharing().on());
  EXPECT_EQ(Status(), "Frame sharing off: no frame archive to keep the outbox in");
}

TEST_F(WindowTest, WithoutTheKeySharingIsOffAndSilent) {
  EXPECT_FALSE(station().sharing().on());
  EXPECT_EQ(station().sharing().ProblemText(), "");
}

}  // namespace
}  // namespace orvante::window
