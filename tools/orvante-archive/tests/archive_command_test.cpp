#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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
  // Runs the tool with the archive in the test's folder.
  Outcome Run(const std::string& arguments) {
    const std::string out = folder_ / "stdout", err = folder_ / "stderr";
    const std::string command = std::string(ORVANTE_ARCHIVE_TOOL) + " -a " + archive_ + " " +
                                arguments + " >" + out + " 2>" + err;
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

TEST_F(ArchiveTool, WithoutAnArchiveNamedItUsesTheWindowsArchive) {
  // Installed use (no conf.ini beside the tool): the data folder of the user's window.
  const std::string capture = Capture("pass.kss", 1, 3);
  const std::string home = folder_ / "home";
  const auto run = [&](const std::string& environment, const std::string& arguments) {
    const std::string out = folder_ / "stdout", err = folder_ / "stderr";
    const std::string command = "env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME=" + home + " " +
                                environment + " " + ORVANTE_ARCHIVE_TOOL + " " + arguments + " >" +
                                out + " 2>" + err;
    const int status = std::system(command.c_str());
    return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Read(out), Read(err)};
  };
  Outcome o = run("", "load " + capture);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(
      std::filesystem::is_regular_file(home + "/.local/share/orvante/orvante_archive.sqlite"));
  o = run("", "summary");
  EXPECT_THAT(o.out, HasSubstr("archive: " + home +
                               "/.local/share/orvante/orvante_archive.sqlite\n"
                               "frames: 3"));

  const std::string data = folder_ / "data";
  o = run("XDG_DATA_HOME=" + data, "summary");
  EXPECT_THAT(o.out, HasSubstr("archive: " + data + "/orvante/orvante_archive.sqlite\nframes: 0"));

  // The user's conf.ini names another archive, relative to the data folder, or none.
  std::filesystem::create_directories(home + "/.config/orvante");
  std::ofstream(home + "/.config/orvante/conf.ini") << "ARCHIVE=frames.sqlite\r\n";
  o = run("", "summary");
  EXPECT_THAT(o.out, HasSubstr("archive: " + home + "/.local/share/orvante/frames.sqlite"));
  std::ofstream(home + "/.config/orvante/conf.ini") << "archive = no\r\n";
  o = run("", "summary");
  EXPECT_EQ(o.status, 2);
  EXPECT_THAT(o.err, HasSubstr("ARCHIVE=NO"));
  EXPECT_FALSE(std::filesystem::exists(home + "/.config/orvante/conf.ini.tmp"));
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
