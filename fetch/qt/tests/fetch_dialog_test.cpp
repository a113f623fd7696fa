/*
 * Tests FetchDialog with a DbTestServer and a temporary archive: one fetch through a throttle to
 * its end, and one cancelled during a throttle. They check the label texts, the button's change to
 * Close, that on_done runs exactly once, and that cancel keeps the first page's frames and leaves
 * the dialog open until a second click.
 */
#include "fetch/qt/fetch_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "tests/support/db_test_server.h"
#include "tests/support/event_loop.h"
#include "tests/support/temp_folder.h"

namespace orvante::fetch {
namespace {

using test_support::DbTestServer;
using Kind = DbTestServer::Kind;

constexpr const char* kToken = "beef0123456789abcdef0123456789abcdef0099";

// Each frame is 544 hex digits, 272 octets, all one digit; with count at most 10 the stamps stay
// at seconds 0 to 9.
std::vector<DbTestServer::Record> Records(int count) {
  std::vector<DbTestServer::Record> records;
  for (int k = 0; k < count; ++k) {
    records.push_back({"2024-03-01T10:00:0" + std::to_string(k) + "Z",
                       std::string(544, static_cast<char>('0' + k)), "alpha"});
  }
  return records;
}

struct FetchDialogTest : testing::Test {
  FetchDialogTest() : store(folder / "a.sqlite"), sink(store) { EXPECT_TRUE(server.Start()); }

  FetchRequest Request() const {
    FetchRequest request;
    request.base_url = server.BaseUrl();
    request.norad_id = "99999";
    request.token = kToken;
    request.range = {"2024-03-01 00:00:00.000", "2024-03-02 00:00:00.000"};
    return request;
  }

  test_support::TempFolder folder;
  archive::Archive store;
  ArchiveSink sink;
  DbTestServer server;
};

TEST_F(FetchDialogTest, ShowsTheWaitAndTheOutcomeAndTellsTheWindowOnce) {
  server.Plan({Kind::LinkPage, Records(3), false, 0, 0});
  server.Plan({Kind::Throttle, {}, false, 1, 0});
  server.Plan({Kind::BodyPage, Records(2), true, 0, 0});
  int told = 0;
  std::string outcome;
  FetchDialog dialog(Request(), sink, [&](const FetchJob& job) {
    ++told;
    outcome = job.text();
  });
  ASSERT_TRUE(test_support::WaitUntil(
      [&] { return dialog.progress()->text().contains(QStringLiteral("waiting 1 s")); }));
  ASSERT_TRUE(test_support::WaitUntil([&] { return told == 1; }));
  EXPECT_EQ(dialog.progress()->text().toStdString(), outcome);
  // The throttle is no page, so 2 pages and 3 + 2 = 5 frames.
  EXPECT_EQ(dialog.counts()->text(), QStringLiteral("Pages: 2    Frames: 5"));
  EXPECT_EQ(dialog.button()->text(), QStringLiteral("Close"));
  EXPECT_FALSE(dialog.progress()->text().contains(QLatin1String(kToken)));
}

TEST_F(FetchDialogTest, CancelStopsAndKeepsWhatCameThenCloses) {
  server.Plan({Kind::LinkPage, Records(4), false, 0, 0});
  server.Plan({Kind::Throttle, {}, false, 30, 0});
  int told = 0;
  FetchDialog dialog(Request(), sink, [&](const FetchJob&) { ++told; });
  dialog.show();
  ASSERT_TRUE(test_support::WaitUntil(
      [&] { return dialog.progress()->text().contains(QStringLiteral("waiting 30 s")); }));
  // Cancel notifies before click returns, so on_done has already run.
  dialog.button()->click();
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(dialog.isVisible()) << "the outcome stays on show";
  EXPECT_TRUE(dialog.progress()->text().startsWith(
      QStringLiteral("SatNOGS DB: fetch cancelled; kept 4 frames")));
  EXPECT_EQ(store.GetSummary().receptions, 4);
  // Nothing is running now, so this click closes the dialog.
  dialog.button()->click();
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace orvante::fetch
