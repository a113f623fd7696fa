// "Fetch from SatNOGS DB..." in the real window against a local stand-in for the database.
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "fetch/qt/fetch_dialog.h"
#include "tests/support/db_test_server.h"
#include "tests/support/event_loop.h"
#include "window/archive_dialog.h"
#include "window/tests/window_fixture.h"

namespace orvante::window {
namespace {

using test_support::DbTestServer;
using Kind = DbTestServer::Kind;

// The prompt returns this token; the tests look for this exact text in conf.ini and in each
// request's Authorization header, and check that it shows nowhere else.
constexpr const char* kToken = "c0ffee0123456789abcdef0123456789abcdef42";

// Answers each AskToken call with token and counts the calls, so a test can withhold the token by
// resetting it, or check that the window asked only once.
class FakeTokenPrompt : public TokenPrompt {
 public:
  std::optional<std::string> AskToken() override {
    ++asked;
    return token;
  }
  std::optional<std::string> token = std::string(kToken);
  int asked = 0;
};

// count beacons from first on, a minute apart on 1 March 2024, heard by two observers.
std::vector<DbTestServer::Record> Records(int first, int count) {
  // For n = 3 the stamp is 2024-03-01T10:03:00Z, the payload is BeaconOctets(3) in lowercase hex
  // with two digits per octet, and the observer is beta because 3 is odd; n must stay below 60 for
  // the minute to be valid.
  std::vector<DbTestServer::Record> records;
  for (int n = first; n < first + count; ++n) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "2024-03-01T10:%02d:00Z", n);
    std::string hex;
    for (const char octet : test_support::BeaconOctets(n)) {
      char pair[3];
      // Without the cast, an octet above 0x7f could print as eight hex digits, which the
      // three-byte buffer would cut to ff.
      std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(octet));
      hex += pair;
    }
    records.push_back({stamp, hex, n % 2 == 0 ? "alpha" : "beta"});
  }
  return records;
}

// Starts the server, writes a conf.ini whose SATNOGS_DB_URL points at it, then builds the window
// with the counting prompt in its Platform; window is declared last so it is destroyed before the
// services it points at.
class WindowFetch : public testing::Test {
 protected:
  WindowFetch() {
    // This uses EXPECT rather than ASSERT, since gtest's ASSERT macros cannot be used in a
    // constructor.
    EXPECT_TRUE(server.Start());
    conf_path = folder.filePath(QStringLiteral("conf.ini")).toStdString();
    // Written before the window is built, because the window reads conf.ini as it starts.
    std::ofstream(conf_path, std::ios::binary)
        << "NORAD_ID=99999\r\nSATNOGS_DB_URL=" << server.BaseUrl() << "\r\n";
    Platform platform{&keys, &dialog, &messages, &pump};
    platform.token_prompt = &prompt;
    window = std::make_unique<MainWindow>(folder.path(), platform);
  }

  // Chooses 1 March 2024 in the range dialog once it is open, then fetches.
  void Fetch() {
    // Queued before the trigger so it runs from the event loop once the modal range dialog is
    // open; it finds that dialog as the active modal widget, sets the range and clicks Fetch.
    QTimer::singleShot(0, [] {
      auto* range = qobject_cast<ArchiveDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(range, nullptr);
      EXPECT_EQ(range->load()->text(), QStringLiteral("Fetch"));
      // Midnight to midnight UTC covers every stamp Records makes, all of them at 10:xx on 1
      // March.
      range->from()->setDateTime(QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC));
      range->to()->setDateTime(QDateTime(QDate(2024, 3, 2), QTime(0, 0), Qt::UTC));
      range->load()->click();
    });
    window->controls().fetch_db->trigger();
  }
  // The fetch dialog's button reads Close once a fetch has ended, whether it succeeded or was
  // refused.
  bool Ended() const {
    const fetch::FetchDialog* shown = window->fetch_dialog();
    return shown != nullptr && shown->button()->text() == QStringLiteral("Close");
  }
  std::string Status() const { return window->controls().status_line->text().toStdString(); }

  QTemporaryDir folder;
  std::string conf_path;
  DbTestServer server;
  presentation::FakeKeyState keys;
  station::FakeFileDialog dialog;
  station::FakeMessageBox messages;
  CountingEventPump pump;
  FakeTokenPrompt prompt;
  std::unique_ptr<MainWindow> window;
};

// The planned replies give 3 + 2 + 2 = 7 frames on three pages, with a throttle reply between the
// first and second page; the throttle is a request too, so server.log holds four.
TEST_F(WindowFetch, ThreePagesWithAThrottleAreArchivedAndLoadedWithTheTokenInTheHeaderOnly) {
  server.Plan({Kind::LinkPage, Records(1, 3), false, 0, 0});
  server.Plan({Kind::Throttle, {}, false, 1, 0});
  server.Plan({Kind::BodyPage, Records(4, 2), false, 0, 0});
  server.Plan({Kind::LinkPage, Records(6, 2), true, 0, 0});
  Fetch();
  ASSERT_NE(window->fetch_dialog(), nullptr);
  // The throttle's wait must show in the progress text before the fetch ends.
  ASSERT_TRUE(test_support::WaitUntil([&] {
    return window->fetch_dialog()->progress()->text().contains(QStringLiteral("waiting 1 s"));
  }));
  ASSERT_TRUE(test_support::WaitUntil([&] { return Ended(); }));
  EXPECT_EQ(window->fetch_dialog()->counts()->text(), QStringLiteral("Pages: 3    Frames: 7"));

  EXPECT_EQ(window->station().history().Count(), 7);
  EXPECT_EQ(Status(),
            "SatNOGS DB: fetched 7 frames in 3 pages: 7 new, 0 already known, 0 not decodable "
            "(not 272 octets); 7 records from the archive");
  // The archive's thread reads its counts when asked; the facts are its last reading.
  window->station().archive_facts();
  window->station().SettleArchive();
  const station::ArchiveFacts archive = window->station().archive_facts();
  EXPECT_EQ(archive.receptions, 7);

  // Asked once, kept in conf.ini for its owner alone; never in a text or a URL.
  EXPECT_EQ(prompt.asked, 1);
  std::ifstream stored(conf_path, std::ios::binary);
  const std::string conf((std::istreambuf_iterator<char>(stored)), {});
  EXPECT_TRUE(conf.find(std::string("SATNOGS_DB_TOKEN=") + kToken) != std::string::npos);
  struct stat info {};
  ASSERT_EQ(stat(conf_path.c_str(), &info), 0);
  // 0600 means read and write for the owner, and no bits for group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(server.log.size(), 4u);
  // Each of the four requests, the throttled one too, carries the token in Authorization and
  // nowhere in its target or in all_headers.
  for (const DbTestServer::LoggedRequest& request : server.log) {
    EXPECT_TRUE(request.authorization == QByteArray("Token ") + kToken);
    EXPECT_FALSE(request.target.contains(kToken));
    EXPECT_FALSE(request.all_headers.contains(kToken));
  }
  EXPECT_FALSE(window->fetch_dialog()->progress()->text().contains(QLatin1String(kToken)));
  EXPECT_FALSE(Status().find(kToken) != std::string::npos);
  window->fetch_dialog()->button()->click();
  ASSERT_TRUE(test_support::WaitUntil([&] { return window->fetch_dialog() == nullptr; }));
}

// A 403 ends the fetch with nothing stored. The second fetch then succeeds without a new prompt,
// so the prompt count stays at one.
TEST_F(WindowFetch, ARefusedTokenIsToldAndTheTokenIsNotAskedForAgain) {
  server.Plan({Kind::Refuse, {}, false, 0, 403});
  Fetch();
  ASSERT_TRUE(test_support::WaitUntil([&] { return Ended(); }));
  EXPECT_TRUE(window->fetch_dialog()->progress()->text().startsWith(
      QStringLiteral("SatNOGS DB refused the API token (HTTP 403)")));
  EXPECT_EQ(Status().rfind("SatNOGS DB refused the API token (HTTP 403)", 0), 0u);
  EXPECT_EQ(window->station().history().Count(), 0);
  window->fetch_dialog()->button()->click();
  ASSERT_TRUE(test_support::WaitUntil([&] { return window->fetch_dialog() == nullptr; }));

  server.Plan({Kind::LinkPage, Records(1, 1), true, 0, 0});
  Fetch();
  ASSERT_TRUE(test_support::WaitUntil([&] { return Ended(); }));
  EXPECT_EQ(prompt.asked, 1);
  EXPECT_EQ(window->station().history().Count(), 1);
}

TEST_F(WindowFetch, NoTokenGivenMeansNoFetch) {
  prompt.token.reset();
  // Triggered without Fetch's timer: with no token the window stops before any range dialog opens,
  // and it sends no request.
  window->controls().fetch_db->trigger();
  EXPECT_EQ(window->fetch_dialog(), nullptr);
  EXPECT_TRUE(server.log.empty());
  EXPECT_EQ(Status(), "SatNOGS DB: no API token given (SATNOGS_DB_TOKEN in conf.ini)");
}

}  // namespace
}  // namespace orvante::window
