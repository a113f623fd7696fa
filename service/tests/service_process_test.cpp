// orvante-station as a real process: two orvante-sim servers, a sharing server, the service
// manager's socket, SIGTERM in the middle of the stream and a second start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <QProcess>
#include <QTcpServer>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "intake/capture_file.h"
#include "service/tests/notify_listener.h"
#include "tests/support/recording_http_server.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_folder.h"

namespace orvante::service {
namespace {

using test_support::SimProcess;
using test_support::TempFolder;
using test_support::WaitUntil;

// One number an SQL query gives from the file at path.
std::int64_t Query(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  std::int64_t value = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      value = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return value;
}

// Frame records in every capture file of the folder.
std::int64_t CapturedFrames(const std::filesystem::path& folder) {
  std::int64_t frames = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string stamp;
    std::string error;
    intake::ReadCaptureRecords(entry.path().string(), stamp, error,
                               [&](std::string_view) { ++frames; });
  }
  return frames;
}

QStringList SimArguments(int seed) {
  return {QStringLiteral("--rate"), QStringLiteral("200"),    QStringLiteral("--count"),
          QStringLiteral("100000"), QStringLiteral("--seed"), QString::number(seed)};
}

struct ServiceProcess : testing::Test {
  ServiceProcess() {
    sharing.Start();
    const std::string conf =
        "TCP_SERVER=127.0.0.1\r\nTCP_PORT=" + std::to_string(first.port()) +
        "\r\nTCP_SERVERS=127.0.0.1:" + std::to_string(second.port()) +
        "\r\nRECONNECT=NO\r\nSCREENSHOT=YES\r\nDUMP_LINES=5\r\nTCP_PROT=1\r\n"
        "SIDS=YES\r\nSIDS_URL=" +
        sharing.Url().toStdString() +
        "\r\nCALLSIGN=DL1ABC\r\nLATITUDE=48.1\r\nLONGITUDE=11.5\r\nNORAD_ID=99999\r\n";
    config = dir.Write("conf.ini", conf);
  }

  // Starts the service with the manager's socket and waits for READY=1.
  void Start() {
    listener = std::make_unique<NotifyListener>(dir / ("notify" + std::to_string(++starts)));
    ASSERT_TRUE(listener->bound());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NOTIFY_SOCKET"), QString::fromStdString(listener->path()));
    environment.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("1000000"));
    environment.remove(QStringLiteral("WATCHDOG_PID"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ORVANTE_STATION_PATH),
                  {QStringLiteral("--config"), QString::fromStdString(config)});
    ASSERT_TRUE(process.waitForStarted(5000));
    ASSERT_TRUE(WaitUntil([&] { return listener->Find("READY=1").has_value(); })) << LogSoFar();
  }

  // What the service logged so far; the service manager reads its messages meanwhile.
  const std::string& LogSoFar() {
    listener->Collect();
    log += process.readAllStandardError().toStdString();
    return log;
  }

  // SIGTERM; gives the log.
  std::string Terminate() {
    kill(static_cast<pid_t>(process.processId()), SIGTERM);
    EXPECT_TRUE(WaitUntil(
        [&] {
          listener->Collect();
          return process.state() == QProcess::NotRunning;
        },
        15000))
        << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    std::string whole = LogSoFar();
    log.clear();
    return whole;
  }

  std::int64_t Receptions(const std::string& where = "1") {
    return Query(dir / "orvante_archive.sqlite",
                 ("SELECT count(*) FROM receptions r JOIN sources s ON s.id = r.source_id "
                  "WHERE " +
                  where)
                     .c_str());
  }

  // A delivered frame leaves the outbox: each beacon archived is either still waiting there or
  // was posted. A post the server took while the service was ending may still wait.
  void ExpectOutboxAgrees(std::int64_t archived) {
    const std::int64_t waiting =
        Query(dir / "orvante_archive.sqlite", "SELECT count(*) FROM outbox WHERE status = 0");
    const auto posted = static_cast<std::int64_t>(sharing.requests.size());
    EXPECT_GE(waiting + posted, archived);
    EXPECT_LE(waiting + posted, archived + 8) << waiting << " waiting, " << posted << " posted";
  }

  TempFolder dir;
  SimProcess first{SimArguments(1)};
  SimProcess second{SimArguments(2)};
  test_support::RecordingHttpServer sharing;
  std::string config;
  std::unique_ptr<NotifyListener> listener;
  int starts = 0;
  std::string log;
  QProcess process;
};

TEST_F(ServiceProcess, TwoServersStoppedMidStreamLoseNothingAndStartAgain) {
  ASSERT_NE(first.port(), 0);
  ASSERT_NE(second.port(), 0);
  const std::string a = "127.0.0.1:" + std::to_string(first.port());
  const std::string b = "127.0.0.1:" + std::to_string(second.port());
  Start();
  // Both servers deliver, sharing delivers, the status line follows, the watchdog is fed.
  const auto from = [&](const std::string& name) { return Receptions("s.name = '" + name + "'"); };
  ASSERT_TRUE(WaitUntil(
      [&] {
        listener->Collect();
        return from(a) > 20 && from(b) > 20 && sharing.requests.size() > 5 &&
               listener->Find("2 of 2 servers connected") && listener->Find("WATCHDOG=1");
      },
      30000))
      << from(a) << " and " << from(b) << " archived, " << sharing.requests.size() << " posted\n"
      << LogSoFar();
  const std::string logged = Terminate();
  EXPECT_TRUE(listener->Find("STOPPING=1"));

  // Every frame read is in the capture files and the archive, and every beacon in the outbox.
  const std::int64_t archived = Receptions();
  EXPECT_EQ(CapturedFrames(dir.path() / "captures"), archived);
  ExpectOutboxAgrees(archived);
  EXPECT_EQ(Receptions("s.name NOT IN ('" + a + "', '" + b + "')"), 0);

  // One line per event, each with its level; window-only keys pass without a word.
  std::istringstream lines(logged);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(line.size() >= 3 && line[0] == '<' && line[1] >= '3' && line[1] <= '7' &&
                line[2] == '>')
        << line;
  }
  for (const std::string& expected :
       {std::string("<4>conf.ini line 7: unknown key TCP_PROT\n"), "<5>" + a + ": connected\n",
        "<5>" + b + ": connected\n", std::string("<5>stopping (SIGTERM); since start: ")}) {
    EXPECT_NE(logged.find(expected), std::string::npos) << expected << " not in\n" << logged;
  }
  for (const char* quiet : {"SCREENSHOT", "DUMP_LINES", "RECONNECT"}) {
    EXPECT_EQ(logged.find(quiet), std::string::npos) << logged;
  }

  // Started again, it goes on where it stopped.
  Start();
  ASSERT_TRUE(WaitUntil(
      [&] {
        listener->Collect();
        return Receptions() > archived + 50;
      },
      20000));
  Terminate();
  const std::int64_t after = Receptions();
  EXPECT_EQ(CapturedFrames(dir.path() / "captures"), after);
  ExpectOutboxAgrees(after);
}

TEST_F(ServiceProcess, ALostServerIsTriedAgainWhileTheOtherGoesOn) {
  // A third server nobody listens on.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  std::ofstream(config, std::ios::app)
      << "TCP_SERVERS=127.0.0.1:" << second.port() << ",127.0.0.1:" << port << "\r\n";
  Start();
  const std::string down = "127.0.0.1:" + std::to_string(port);
  ASSERT_TRUE(WaitUntil([&] { return listener->Find("2 of 3 servers connected").has_value(); }));
  // Refused at once, then tried after 1 s and 2 s.
  EXPECT_TRUE(WaitUntil([&] {
    return LogSoFar().find(down + ": connecting again (attempt 2)") != std::string::npos;
  }));
  const std::string all = Terminate();
  EXPECT_NE(all.find("<4>" + down + ": Connection refused by " + down + "; next attempt in 1 s\n"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("<6>" + down + ": connecting again (attempt 2)\n"), std::string::npos) << all;
  EXPECT_EQ(Receptions("s.name = '" + down + "'"), 0);
  EXPECT_GT(Receptions(), 0);
}

}  // namespace
}  // namespace orvante::service
