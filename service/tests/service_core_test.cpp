// The service's texts: log lines, its command line and its status and summary lines.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "service/link_targets.h"
#include "service/read_to_commit.h"
#include "service/service_log.h"
#include "service/service_options.h"
#include "service/service_status.h"

namespace orvante::service {
namespace {

TEST(ServiceLog, EveryEventIsOneLineWithItsLevelAndNoPassword) {
  struct Case {
    LogLevel level;
    std::string text;
    std::string line;
  };
  const std::vector<Case> cases = {
      {LogLevel::Error, "archive gone", "<3>archive gone\n"},
      {LogLevel::Debug, "", "<7>\n"},
      {LogLevel::Warning, "two\nlines\r\tand\x7F", "<4>two lines  and \n"},
      {LogLevel::Notice, "no answer from https://me:s3cret@db.example/api/ (timeout)",
       "<5>no answer from https://me:***@db.example/api/ (timeout)\n"},
      {LogLevel::Info, "http://a:b@h1 and ftp://c:d@h2/x",
       "<6>http://a:***@h1 and ftp://c:***@h2/x\n"},
      // A user without a password, an "@" in a path, and a port are no secrets.
      {LogLevel::Info, "http://me@h/p http://h:8080/a@b", "<6>http://me@h/p http://h:8080/a@b\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LogLine(c.level, c.text), c.line) << c.text;

  std::vector<std::string> written;
  Log log([&](const std::string& line) { written.push_back(line); });
  log.Error("e");
  log.Info("i");
  EXPECT_EQ(written, (std::vector<std::string>{"<3>e\n", "<6>i\n"}));
}

TEST(ServiceOptions, ReadsConfigAndDataFolderAndRefusesAnythingElse) {
  using Action = ServiceRequest::Action;
  struct Case {
    std::vector<std::string_view> args;
    Action action;
    std::string config;
    std::string data;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{}, Action::Run, "", "", ""},
      {{"--config", "/etc/orvante/conf.ini", "--data-folder=/var/lib/orvante"},
       Action::Run,
       "/etc/orvante/conf.ini",
       "/var/lib/orvante",
       ""},
      {{"--config=a.ini", "--config", "b.ini"}, Action::Run, "b.ini", "", ""},
      {{"--config", "x", "--help"}, Action::Help, "x", "", ""},
      {{"--version", "--bogus"}, Action::Version, "", "", ""},
      {{"--config"}, Action::UsageError, "", "", "option '--config' needs a value"},
      {{"--config="}, Action::UsageError, "", "", "option '--config' needs a value"},
      {{"--bogus"}, Action::UsageError, "", "", "unknown option '--bogus'"},
      {{"conf.ini"}, Action::UsageError, "", "", "unexpected argument 'conf.ini'"},
  };
  for (const Case& c : cases) {
    const ServiceRequest request = ParseServiceArguments(c.args);
    EXPECT_EQ(request.action, c.action) << c.error;
    EXPECT_EQ(request.error, c.error);
    if (c.action == Action::Run) {
      EXPECT_EQ(request.config_file, c.config);
      EXPECT_EQ(request.data_folder, c.data);
    }
  }
  const std::string help = ServiceHelpText();
  EXPECT_TRUE(help.starts_with("Usage: orvante-station "));
  for (const char* named : {"--config", "--data-folder", "--version", "SIGTERM", "TCP_SERVERS"}) {
    EXPECT_NE(help.find(named), std::string::npos) << named;
  }
}

TEST(ServiceStatus, StatusLineCountsConnectedServersAndFrames) {
  const ServiceTotals totals{1234567, 1200000, 3};
  EXPECT_EQ(StatusText({}, totals),
            "no KISS server named in conf.ini; 1,234,567 frames, 1,200,000 decoded");
  EXPECT_EQ(StatusText({{"a:1", "Connected", 5}}, {}),
            "connected (a:1 Connected); 0 frames, 0 decoded");
  EXPECT_EQ(StatusText({{"a:1", "Connecting", 0}}, {}),
            "not connected (a:1 Connecting); 0 frames, 0 decoded");
  EXPECT_EQ(
      StatusText({{"a:1", "Connected", 5}, {"/dev/ttyUSB0", "Error", 0}}, {999, 998, 0}),
      "1 of 2 servers connected (a:1 Connected, /dev/ttyUSB0 Error); 999 frames, 998 decoded");
  EXPECT_EQ(SummaryText({7200, 7100, 7000}, {1007200, 1007100, 1000}),
            "last hour: 7,200 frames, 7,100 decoded, 7,000 shared; since start: 1,007,200 frames, "
            "1,007,100 decoded, 1,000 shared");
}

TEST(LinkTargets, FirstServerThenTheListWithoutRepeatsThenTheSerialTnc) {
  const auto targets = [](std::string_view text) {
    return LinkTargets(settings::ParseConfiguration(text, "/p"));
  };
  EXPECT_TRUE(targets("").empty());
  EXPECT_EQ(targets("TCP_SERVER=a\nTCP_PORT=1\nTCP_SERVERS=b:2,a:1,b:2,a:3\n"),
            (std::vector<LinkTarget>{{"A", 1}, {"B", 2}, {"A", 3}}));
  // A server without a port is kept, so that its connection says what is missing.
  EXPECT_EQ(targets("TCP_SERVER=a\nTCP_SERVERS=b:2\nSERIAL_PORT=/dev/ttyUSB0\nSERIAL_BAUD=1200\n"),
            (std::vector<LinkTarget>{{"A", 0}, {"B", 2}, {"/dev/ttyUSB0", 0, true, 1200}}));
  EXPECT_EQ(targets("TCP_SERVERS=b:2\n").front().Name(), "B:2");
  EXPECT_EQ(LinkTarget({"/dev/ttyUSB0", 0, true}).Name(), "/dev/ttyUSB0");
}

TEST(ServiceStatus, LatencyQuantilesToTheStepWithLongOnesInTheLast) {
  LatencyHistogram latency;
  EXPECT_EQ(latency.Text(), "");
  EXPECT_EQ(latency.Quantile(0.5), 0);
  for (int i = 0; i < 98; ++i)
    latency.Add(345);
  latency.Add(-5);
  latency.Add(5'000'000);
  EXPECT_EQ(latency.Quantile(0), 10);
  EXPECT_EQ(latency.Quantile(0.5), 350);
  EXPECT_EQ(latency.Quantile(0.99), 350);
  EXPECT_EQ(latency.Quantile(1), 100'000);
  EXPECT_EQ(latency.Text(), "median 0.35 ms, 99th percentile 0.35 ms over 100 reads");
  latency.Add(7'000'000);
  EXPECT_EQ(latency.Text(), "median 0.35 ms, 99th percentile at least 100.00 ms over 101 reads");
}

// A read counts from its arrival to the commit of its last frame: one whose frames two
// commits share counts once, at the second, and the last read waits for the end.
TEST(ReadToCommit, CountsEachReadAtTheCommitOfItsLastFrame) {
  using std::chrono::milliseconds;
  const ReadToCommit::Clock::time_point t0{};
  const auto at = [&](int ms) { return t0 + milliseconds(ms); };
  ReadToCommit latency;
  const station::CommittedRead first[] = {{"x:1", at(100)}, {"x:1", at(105)}};
  const station::CommittedRead second[] = {{"x:1", at(105)}, {"y:2", at(112)}};
  const station::CommittedRead third[] = {{"y:2", at(125)}};
  latency.Committed(first, at(110));
  latency.Committed(second, at(120));
  EXPECT_EQ(latency.Text("x:1"), "median 10.01 ms, 99th percentile 15.01 ms over 2 reads");
  EXPECT_EQ(latency.Text("y:2"), "");
  latency.Committed(third, at(130));
  latency.Finish();
  EXPECT_EQ(latency.Text("y:2"), "median 5.01 ms, 99th percentile 8.01 ms over 2 reads");
  EXPECT_EQ(latency.Text("z:3"), "");
}

}  // namespace
}  // namespace orvante::service
