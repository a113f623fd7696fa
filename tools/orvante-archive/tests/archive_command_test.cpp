#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "archive/tests/archive_fixture.h"

namespace orvante::archive {
namespace {

using testing::HasSubstr;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ArchiveTool : public testing::Test {
 protected:
  // Runs the tool with the archive in the test's folder; a tool that hangs is stopped after
  // a minute (status 124).
  Outcome Run(const std::string& arguments) {
    const std::string out = folder_ / "stdout", err = folder_ / "stderr";
    const std::string command = "timeout 60 " + std::string(ORVANTE_ARCHIVE_TOOL) + " -a " +
                                archive_ + " " + arguments + " >" + out + " 2>" + err;
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Read(out), Read(err)};
  }

  std::string Capture(const std::string& name, int first, int last, const std::string& tail = "") {
    const std::string path = folder_ / name;
    std::ofstream(path, std::ios::binary) << CaptureOf(first, last) << tail;
    return path;
  }

  ArchiveFolder folder_;
  std::string archive_ = folder_ / "a.sqlite";
};

TEST_F(ArchiveTool, LoadTellsNewKnownAndNotDecodableFrames) {
  const std::string first = Capture("first.kss", 1, 30, intake::KissFrameOf("\x01\x02\x03"));
  const std::string second = Capture("second.kss", 21, 40);
  Outcome o = Run("load " + first + " " + second);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            first + ": 30 new, 0 already known, 1 not decodable; 31 receptions added\n" + second +
                ": 10 new, 10 already known, 0 not decodable; 10 receptions added\n" +
                "all files: 40 new, 10 already known, 1 not decodable; 41 receptions added\n");
  o = Run("load --kiss " + second);
  EXPECT_EQ(o.out, second + ": 0 new, 20 already known, 0 not decodable; 0 receptions added\n");

  o = Run("summary");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "archive: " + archive_ +
                       "\nframes: 41 (1 not decodable)\nreceptions: 41\n"
                       "first: 2022-02-14 00:00:01.000\nlast: 2022-02-14 00:00:40.000\n"
                       "2022-02-14 41\n");
}

TEST_F(ArchiveTool, WritesTheCsvOfTheImportedFramesInReceiveOrder) {
  // The import of both capture files gives this CSV; the archive keeps the times without
  // " UTC".
  const std::string data = std::string(ORVANTE_TEST_DATA_DIR) + "/decode/";
  ASSERT_EQ(
      Run("load " + data + "2022-02-18_orvante.kss " + data + "2022-02-17_orvante.kss").status, 0);
  const Outcome o = Run("csv");
  ASSERT_EQ(o.status, 0) << o.err;
  std::string expected = Read(data + "kiss.expected.csv");
  for (std::size_t at; (at = expected.find(" UTC;")) != std::string::npos;)
    expected.erase(at, 4);
  EXPECT_EQ(o.out, expected);
}

TEST_F(ArchiveTool, WritesTheCsvOfATimeRangeToAFile) {
  Run("load " + Capture("day.kss", 86390, 86410));
  const std::string csv = folder_ / "out.csv";
  const Outcome o = Run("csv --from '2022-02-14 23:59:58' --to=2022-02-15T00:00:02 -o " + csv);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "");
  const std::string written = Read(csv);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1 + 4);
  EXPECT_THAT(written, HasSubstr("\r\n2022-02-14 23:59:58.000;"));
  EXPECT_THAT(written, HasSubstr("\r\n2022-02-15 00:00:01.000;"));
  EXPECT_THAT(written, testing::Not(HasSubstr("2022-02-15 00:00:02.000")));
}

TEST_F(ArchiveTool, FailuresAreToldWithTheirExitStatus) {
  const std::string text = folder_ / "notes.txt";
  std::ofstream(text) << std::string(2000, 'x');
  // Nothing ever writes into it: looking into it to tell its format must not wait.
  const std::string fifo = folder_ / "pipe.kss";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct {
    std::string arguments;
    int status;
    std::string message;
  } cases[] = {
      {"-a " + text + " summary", 1, "archive " + text + ": is not an SQLite database"},
      {"load " + folder_ / "missing.kss", 1, "missing.kss: No such file or directory"},
      {"", 2, "no command"},
      {"csv --from 2022-02-30", 2, "--from needs a UTC time"},
      {"summary extra.kss", 2, "summary takes no file"},
      {"load --from 2022-02-14 x.kss", 2, "belong to csv"},
      {"delete", 2, "unknown command 'delete'"},
      {"load " + fifo, 1, "pipe.kss: not a regular file"},
      {"load --satnogs " + fifo, 1, "pipe.kss: not a regular file"},
      {"load " + (folder_ / ""), 1, "not a regular file"},
      {"csv --from 2022-02-15 --to '2022-02-14 23:00'", 2,
       "--from '2022-02-15' is not before --to '2022-02-14 23:00': the range holds nothing"},
      {"csv --to 2022-02-14 --from 2022-02-14", 2, "is not before --to"},
  };
  for (const auto& c : cases) {
    const Outcome o = Run(c.arguments);
    EXPECT_EQ(o.status, c.status) << c.arguments;
    EXPECT_THAT(o.err, HasSubstr(c.message)) << c.arguments;
  }
  Outcome o = Run("--version");
  EXPECT_EQ(o.status, 0);
  EXPECT_THAT(o.out, testing::MatchesRegex("orvante-archive [0-9]+\\.[0-9]+[.0-9]*\n"));
  o = Run("--help");
  EXPECT_THAT(o.out, testing::StartsWith("Usage: orvante-archive"));
}

TEST_F(ArchiveTool, AKilledLoadKeepsItsCommittedBatchesAndALaterLoadAddsTheRest) {
  constexpr int kFrames = 120000;
  const std::string capture = Capture("big.kss", 1, kFrames);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execl(ORVANTE_ARCHIVE_TOOL, ORVANTE_ARCHIVE_TOOL, "-a", archive_.c_str(), "load",
          capture.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Killed as soon as its first batch is in.
  std::int64_t seen = 0;
  int status = 0;
  pid_t ended = 0;
  while (seen == 0 && (ended = waitpid(child, &status, WNOHANG)) == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    try {
      Archive reader(archive_);
      seen = ReceptionCount(reader);
    } catch (const ArchiveError& e) {
      ADD_FAILURE() << e.what();
    }
  }
  if (ended == 0) {
    kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, &status, 0), child);
  }
  ASSERT_TRUE(WIFSIGNALED(status)) << "the load ended before it was killed";
  ASSERT_GT(seen, 0);

  std::int64_t kept = 0;
  {
    Archive reopened(archive_);
    Statement check(reopened.connection(), "PRAGMA integrity_check");
    ASSERT_TRUE(check.Step());
    EXPECT_EQ(check.Text(0), "ok");
    kept = ReceptionCount(reopened);
    EXPECT_GE(kept, seen);
    EXPECT_LT(kept, kFrames);
    EXPECT_EQ(kept % 5000, 0) << "whole batches only";
  }
  const Outcome o = Run("load " + capture);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string added = std::to_string(kFrames - kept);
  EXPECT_EQ(o.out, capture + ": " + added + " new, " + std::to_string(kept) +
                       " already known, 0 not decodable; " + added + " receptions added\n");
}

}  // namespace
}  // namespace orvante::archive
