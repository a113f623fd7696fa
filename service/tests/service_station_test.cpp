// orvante-station as a real process, doing at start and per frame what the window's station
// does: catching up from the capture files, and checking the limits of live frames.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "intake/capture_file.h"
#include "intake/utc_clock.h"
#include "tests/support/capture_files.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_folder.h"

namespace orvante::service {
namespace {

using test_support::TempFolder;
using test_support::WaitUntil;

std::int64_t Query(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::int64_t value = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      value = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return value;
}

// "yyyy-MM-dd" of today, and of the day before, in UTC.
std::string Day(int days_back) {
  const auto day = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()) -
                   std::chrono::days(days_back);
  const std::chrono::year_month_day date(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

// The lines of a log that contain text.
std::vector<std::string> LinesWith(const std::string& log, const std::string& text) {
  std::vector<std::string> found;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(text) != std::string::npos) found.push_back(line);
  }
  return found;
}

struct ServiceStation : testing::Test {
  std::string Archive() const { return dir / "orvante_archive.sqlite"; }

  void Start(const std::string& conf) {
    dir.Write("conf.ini", conf);
    log.clear();
    process.start(QStringLiteral(ORVANTE_STATION_PATH),
                  {QStringLiteral("--config"), QString::fromStdString(dir / "conf.ini")});
    ASSERT_TRUE(process.waitForStarted(5000));
    ASSERT_TRUE(WaitUntil([&] { return LogSoFar().find("<5>ready") != std::string::npos; })) << log;
  }

  const std::string& LogSoFar() {
    log += process.readAllStandardError().toStdString();
    return log;
  }

  // SIGTERM; gives the whole log.
  std::string Terminate() {
    kill(static_cast<pid_t>(process.processId()), SIGTERM);
    EXPECT_TRUE(WaitUntil([&] { return process.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(process.exitCode(), 0);
    return LogSoFar();
  }

  TempFolder dir;
  QProcess process;
  std::string log;
};

// The day's and the day before's capture files hold frames the archive lacks (written by a
// run that ended before their commit): they are archived at start as the first server's,
// once, and the log says how many.
TEST_F(ServiceStation, CatchesUpFromTheCaptureFilesAtStart) {
  // A server that never sends, so that the capture files hold only what was written here.
  QTcpServer quiet;
  ASSERT_TRUE(quiet.listen(QHostAddress::LocalHost));
  std::vector<QTcpSocket*> accepted;
  QObject::connect(&quiet, &QTcpServer::newConnection,
                   [&] { accepted.push_back(quiet.nextPendingConnection()); });
  const std::string server = "127.0.0.1:" + std::to_string(quiet.serverPort());
  std::filesystem::create_directories(dir.path() / "captures");
  const auto capture = [&](int days_back) {
    return (dir.path() / "captures" / intake::CaptureFileName(Day(days_back))).string();
  };
  test_support::WriteFile(capture(1), test_support::CaptureBytes(1, 10));
  test_support::WriteFile(capture(0), test_support::CaptureBytes(11, 40));
  // Two days back is not read.
  test_support::WriteFile(capture(2), test_support::CaptureBytes(41, 45));
  const std::string conf =
      "TCP_SERVER=127.0.0.1\r\nTCP_PORT=" + std::to_string(quiet.serverPort()) +
      "\r\nRECONNECT=NO\r\n";

  Start(conf);
  ASSERT_TRUE(WaitUntil([&] {
    return LogSoFar().find("missing from the archive") != std::string::npos;
  })) << log;
  std::string logged = Terminate();
  EXPECT_EQ(LinesWith(logged, "missing from the archive"),
            std::vector<std::string>{
                "<5>40 frames of 2 capture files missing from the archive, written now"})
      << logged;
  EXPECT_EQ(Query(Archive(),
                  "SELECT count(*) FROM receptions r JOIN sources s ON "
                  "s.id = r.source_id WHERE s.name = '" +
                      server + "' AND r.rx_time >= '2022-02-14'"),
            40);
  EXPECT_EQ(Query(Archive(), "SELECT count(*) FROM receptions"), 40);

  // Started again, there is nothing to catch up.
  Start(conf);
  logged = Terminate();
  EXPECT_TRUE(LinesWith(logged, "missing from the archive").empty()) << logged;
  EXPECT_EQ(Query(Archive(), "SELECT count(*) FROM receptions"), 40);
}

// limits.ini beside conf.ini limits a field that the simulator's frames move across its
// yellow and red limits: every change is one log line at the level of its new state, and
// each is archived as a limit event with its frame.
TEST_F(ServiceStation, LogsAndArchivesTheLimitStateChangesOfLiveFrames) {
  test_support::SimProcess sim({QStringLiteral("--rate"), QStringLiteral("50"),
                                QStringLiteral("--count"), QStringLiteral("100000"),
                                QStringLiteral("--seed"), QStringLiteral("3")});
  ASSERT_NE(sim.port(), 0);
  // Field 1 ("Subsecond") is uniform from 0 to 999 in the simulator's frames.
  dir.Write("limits.ini", "[1]\r\nYELLOW_HIGH=500\r\nRED_HIGH=900\r\n");
  QTcpServer free_port;
  ASSERT_TRUE(free_port.listen(QHostAddress::LocalHost));
  const quint16 web_port = free_port.serverPort();
  free_port.close();
  Start("TCP_SERVER=127.0.0.1\r\nTCP_PORT=" + std::to_string(sim.port()) +
        "\r\nWEB=YES\r\nWEB_LISTEN=127.0.0.1:" + std::to_string(web_port) + "\r\n");
  EXPECT_NE(log.find("field has limits"), std::string::npos) << log;
  const auto count = [&](const char* text) { return LinesWith(LogSoFar(), text).size(); };
  ASSERT_TRUE(WaitUntil([&] { return count(" red high (") > 2 && count(" green (") > 2; }, 30000))
      << log;

  // The page shows the limits: the section of fields out of range, and each value's state.
  const auto get = [&](const char* path) {
    QTcpSocket web;
    web.connectToHost(QHostAddress::LocalHost, web_port);
    EXPECT_TRUE(web.waitForConnected(5000));
    web.write(QByteArray("GET ") + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::string answer;
    while (web.waitForReadyRead(5000))
      answer += web.readAll().toStdString();
    return answer;
  };
  EXPECT_NE(get("/api/station").find("\"limits\":["), std::string::npos);
  // The page takes the newest record a moment after it changed.
  std::string latest;
  EXPECT_TRUE(WaitUntil([&] {
    latest = get("/api/latest");
    return latest.find("{\"record\":null}") == std::string::npos;
  }));
  EXPECT_NE(latest.find("\"caption\":\"Seconds\",\"unit\":\"s\""), std::string::npos) << latest;
  EXPECT_NE(latest.find("\"state\":\"green\""), std::string::npos) << latest;

  const std::string logged = Terminate();
  std::size_t changes = 0;
  for (const std::string& line : LinesWith(logged, ", was ")) {
    ++changes;
    const char level = line.at(1);
    if (line.find(" red high (") != std::string::npos) {
      EXPECT_EQ(level, '4') << line;
    } else if (line.find(" yellow high (") != std::string::npos) {
      EXPECT_EQ(level, '5') << line;
    } else {
      EXPECT_NE(line.find(" green ("), std::string::npos) << line;
      EXPECT_EQ(level, '6') << line;
    }
  }
  EXPECT_EQ(Query(Archive(), "SELECT count(*) FROM limit_events WHERE field = 1"),
            static_cast<std::int64_t>(changes));
  EXPECT_EQ(Query(Archive(), "SELECT count(*) FROM limit_events WHERE field <> 1"), 0);
  // Each event is archived in the transaction of the frame that brought it.
  EXPECT_EQ(Query(Archive(),
                  "SELECT count(*) FROM limit_events e WHERE NOT EXISTS (SELECT 1 "
                  "FROM receptions r WHERE r.rx_time = e.time)"),
            0);
}

}  // namespace
}  // namespace orvante::service
