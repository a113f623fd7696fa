/*
 * Runs the fetch-capable tool against a local DbTestServer, with XDG_CONFIG_HOME and XDG_DATA_HOME
 * pointed into a temporary folder so conf.ini and the default archive lie there. One test pages
 * through a throttle into the default archive. It checks the counts, the progress text, and that
 * the token travels only in the Authorization header. The other test checks a refused token, a
 * missing one and a fetch without --to.
 */
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "archive/archive.h"
#include "tests/support/db_test_server.h"
#include "tests/support/event_loop.h"
#include "tests/support/temp_folder.h"

namespace orvante::tools {
namespace {

using test_support::DbTestServer;
using Kind = DbTestServer::Kind;

// The token is only compared against output and request data, to show it is never printed or put
// in a request target.
constexpr const char* kToken = "cafe0123456789abcdef0123456789abcdef0042";

// Frame k gets the time 2024-03-01 10:mm:ss with mm = k/60 and ss = k%60, for example k = 75 gives
// 10:01:15. The first record of each call holds 100 octets and the rest 272, so each page carries
// one frame that is not 272 octets long.
std::vector<DbTestServer::Record> Records(int first, int count) {
  std::vector<DbTestServer::Record> records;
  for (int k = first; k < first + count; ++k) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "2024-03-01T10:%02d:%02dZ", k / 60, k % 60);
    std::string hex;
    const std::size_t octets = k == first ? 100 : 272;
    for (std::size_t i = 0; i < octets; ++i) {
      char pair[3];
      std::snprintf(pair, sizeof pair, "%02x",
                    static_cast<unsigned>((k * 31 + static_cast<int>(i)) & 0xFF));
      hex += pair;
    }
    records.push_back({stamp, hex, "station-" + std::to_string(k % 3)});
  }
  return records;
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class ArchiveFetch : public testing::Test {
 protected:
  // The server starts with the fixture; a failed start is marked but the test still runs.
  ArchiveFetch() { EXPECT_TRUE(server_.Start()); }

  std::string ConfText(const std::string& token) const {
    return "NORAD_ID=99999\nSATNOGS_DB_URL=" + server_.BaseUrl() + "\nSATNOGS_DB_TOKEN=" + token +
           "\n";
  }

  // The tool runs directly, without a shell, and is waited for up to 30 s; status is -1 when it
  // crashed.
  Outcome Run(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       QString::fromStdString(folder_ / "config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(folder_ / "data"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ORVANTE_ARCHIVE_TOOL), arguments);
    EXPECT_TRUE(
        test_support::WaitUntil([&] { return process.state() == QProcess::NotRunning; }, 30000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
  }

  test_support::TempFolder folder_;
  DbTestServer server_;
};

TEST_F(ArchiveFetch, FetchesThreePagesThroughAThrottleIntoTheProgramsArchive) {
  std::filesystem::create_directories(folder_.path() / "config" / "orvante");
  std::ofstream(folder_ / "config/orvante/conf.ini") << ConfText(kToken);
  // Three pages of 50 records with a 1 s throttle between the first and second, so four requests
  // reach the server.
  server_.Plan({Kind::LinkPage, Records(0, 50), false, 0, 0});
  server_.Plan({Kind::Throttle, {}, false, 1, 0});
  server_.Plan({Kind::BodyPage, Records(50, 50), false, 0, 0});
  server_.Plan({Kind::LinkPage, Records(100, 50), true, 0, 0});

  const Outcome o =
      Run({QStringLiteral("fetch"), QStringLiteral("--from"), QStringLiteral("2024-03-01"),
           QStringLiteral("--to"), QStringLiteral("2024-03-02")});
  EXPECT_EQ(o.status, 0) << o.err;
  // 150 frames less the three 100-octet ones give 147 new.
  EXPECT_EQ(o.out,
            "SatNOGS DB: fetched 150 frames in 3 pages: 147 new, 0 already known, 3 not decodable "
            "(not 272 octets)\n");
  EXPECT_NE(o.err.find("SatNOGS DB throttled the fetch: waiting 1 s (page 2, 50 frames so far)"),
            std::string::npos)
      << o.err;
  EXPECT_EQ(o.out.find(kToken), std::string::npos);
  EXPECT_EQ(o.err.find(kToken), std::string::npos);
  ASSERT_EQ(server_.log.size(), 4u);
  for (const auto& request : server_.log) {
    EXPECT_TRUE(request.authorization == QByteArray("Token ") + kToken);
    EXPECT_FALSE(request.target.contains(kToken));
  }
  // All 150 receptions are stored, the undecodable ones too, in the default archive under
  // XDG_DATA_HOME.
  archive::Archive store(folder_ / "data/orvante/orvante_archive.sqlite");
  EXPECT_EQ(store.GetSummary().receptions, 150);
}

TEST_F(ArchiveFetch, ARefusedTokenAndAMissingOneFailWithoutShowingIt) {
  const std::string conf = folder_.Write("refused.ini", ConfText("wrong-" + std::string(kToken)));
  // The server refuses with HTTP 401.
  server_.Plan({Kind::Refuse, {}, false, 0, 401});
  const QString archive = QString::fromStdString(folder_ / "a.sqlite");
  Outcome o =
      Run({QStringLiteral("-a"), archive, QStringLiteral("fetch"), QStringLiteral("--from"),
           QStringLiteral("2024-03-01"), QStringLiteral("--to"), QStringLiteral("2024-03-02"),
           QStringLiteral("--config"), QString::fromStdString(conf)});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("SatNOGS DB refused the API token (HTTP 401)"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find(kToken), std::string::npos);

  const std::string without = folder_.Write("without.ini", "NORAD_ID=99999\n");
  o = Run({QStringLiteral("-a"), archive, QStringLiteral("fetch"), QStringLiteral("--from"),
           QStringLiteral("2024-03-01"), QStringLiteral("--to"), QStringLiteral("2024-03-02"),
           QStringLiteral("--config"), QString::fromStdString(without)});
  // A conf.ini without the token fails with only this line on standard error.
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "SatNOGS DB: SATNOGS_DB_TOKEN is not set in conf.ini\n");

  // Without --to the command is a usage error, status 2.
  o = Run({QStringLiteral("fetch"), QStringLiteral("--from"), QStringLiteral("2024-03-01")});
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("fetch needs --from and --to"), std::string::npos);
}

}  // namespace
}  // namespace orvante::tools
