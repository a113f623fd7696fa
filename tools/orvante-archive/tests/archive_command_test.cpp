/*
 * Runs the built orvante-archive binary as a child process on a fresh archive in each test's
 * folder. Each test checks the exit status and the exact text written to standard output, to
 * standard error and to files. The tests cover load counts and the summary, csv and limits over
 * time ranges, usage and file errors with their statuses, and where the archive is placed from
 * HOME, XDG_DATA_HOME and conf.ini. They also cover a load killed halfway, and check that the plot
 * CSV built in-process holds the same numbers as the tool's csv.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "archive/limit_events.h"
#include "archive/plot_reader.h"
#include "archive/tests/archive_fixture.h"
#include "presentation/plot_csv.h"

namespace orvante::archive {
namespace {

using testing::HasSubstr;

// status stays -1 when the child did not exit normally, for instance when a signal ended it.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Reads the whole file as bytes; a file that cannot be opened gives an empty text.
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
    // The command goes through the shell, so arguments split at spaces and callers quote times
    // that hold one. The leading -a makes every run use the test archive unless the arguments give
    // another -a later, as the first failure case does and its message shows.
    const std::string command = "timeout 60 " + std::string(ORVANTE_ARCHIVE_TOOL) + " -a " +
                                archive_ + " " + arguments + " >" + out + " 2>" + err;
    const int status = std::system(command.c_str());
    // timeout exits with 124 when it kills the tool, so a hang shows as that status instead of
    // blocking the test.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Read(out), Read(err)};
  }

  std::string Capture(const std::string& name, int first, int last, const std::string& tail = "") {
    const std::string path = folder_ / name;
    // The tail is written after the frames, which lets a test append a frame the decoder cannot
    // read.
    std::ofstream(path, std::ios::binary) << CaptureOf(first, last) << tail;
    return path;
  }

  ArchiveFolder folder_;
  std::string archive_ = folder_ / "a.sqlite";
};

TEST_F(ArchiveTool, LoadTellsNewKnownAndNotDecodableFrames) {
  // first.kss holds frames 1 to 30 and one three-byte KISS frame that does not decode; second.kss
  // holds 21 to 40, so its 21 to 30 are already known. That gives 30+10 new, 10 known, 1 not
  // decodable, and 31+10 receptions, since known frames add none.
  const std::string first = Capture("first.kss", 1, 30, intake::KissFrameOf("\x01\x02\x03"));
  const std::string second = Capture("second.kss", 21, 40);
  Outcome o = Run("load " + first + " " + second);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            first + ": 30 new, 0 already known, 1 not decodable; 31 receptions added\n" + second +
                ": 10 new, 10 already known, 0 not decodable; 10 receptions added\n" +
                "all files: 40 new, 10 already known, 1 not decodable; 41 receptions added\n");
  // Naming the format with --kiss gives the same result as the guessed one: all 20 frames of
  // second.kss are now known and nothing is added.
  o = Run("load --kiss " + second);
  EXPECT_EQ(o.out, second + ": 0 new, 20 already known, 0 not decodable; 0 receptions added\n");

  o = Run("summary");
  ASSERT_EQ(o.status, 0) << o.err;
  // The 41 frames include the undecodable one; frame k is received k seconds after 2022-02-14
  // 00:00:00, as the first and last times show.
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
  // Erasing four bytes at each " UTC;" removes " UTC" and keeps the semicolon.
  for (std::size_t at; (at = expected.find(" UTC;")) != std::string::npos;)
    expected.erase(at, 4);
  EXPECT_EQ(o.out, expected);
}

TEST_F(ArchiveTool, WritesTheCsvOfATimeRangeToAFile) {
  // Frames 86390 to 86410 straddle midnight, as a day has 86400 s: 23:59:50 on the 14th to
  // 00:00:10 on the 15th.
  Run("load " + Capture("day.kss", 86390, 86410));
  const std::string csv = folder_ / "out.csv";
  // Both time forms are taken, with a space or a T and with or without '='. The range 23:59:58 up
  // to 00:00:02 keeps 23:59:58, 23:59:59, 00:00:00 and 00:00:01, which is four rows under the
  // header.
  const Outcome o = Run("csv --from '2022-02-14 23:59:58' --to=2022-02-15T00:00:02 -o " + csv);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "");
  const std::string written = Read(csv);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1 + 4);
  // Each data row follows a CR LF, so these match rows that start with the time.
  EXPECT_THAT(written, HasSubstr("\r\n2022-02-14 23:59:58.000;"));
  EXPECT_THAT(written, HasSubstr("\r\n2022-02-15 00:00:01.000;"));
  // --to is exclusive: the frame at exactly 00:00:02 is not written.
  EXPECT_THAT(written, testing::Not(HasSubstr("2022-02-15 00:00:02.000")));
}

// A fixed archive: the frames of a minute and the limit events a live run gave.
TEST_F(ArchiveTool, ReportsTheLimitStateChangesOfARange) {
  // Frames 0 to 60 give one reception per second from 00:00:00 to 00:01:00. Field 40 (shown as CIP
  // temp 1) goes green to yellow high at 10 s, back at 25 s and to red low at 50 s; field 136
  // (curr System Mode) goes green to yellow at 30 s.
  ASSERT_EQ(Run("load " + Capture("minute.kss", 0, 60)).status, 0);
  {
    // The archive is closed at the end of this scope, before the tool opens it again.
    Archive archive(archive_);
    using enum presentation::LimitState;
    LimitEventWriter(archive).Write(
        std::vector<presentation::LimitEvent>{{Stamp(10), 40, Green, YellowHigh, 41.2},
                                              {Stamp(25), 40, YellowHigh, Green, 39},
                                              {Stamp(30), 136, Green, Yellow, 1},
                                              {Stamp(50), 40, Green, RedLow, -25}});
  }
  const std::string report = folder_ / "pass.txt";
  Outcome o = Run("limits --from 2022-02-14T00:00:20 --to 2022-02-14T00:00:55 -o " + report);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "");
  // The report ends at 54 s, the last reception before --to 55, and times are counted from 20 to
  // 54 s. CIP temp 1 is yellow high 20 to 25 (5 s), green 25 to 50 (25 s) and red low 50 to 54 (4
  // s). curr System Mode is green 20 to 30 (10 s) and yellow 30 to 54 (24 s). The change at 10 s
  // lies before the range and is not listed.
  EXPECT_EQ(Read(report),
            "limit state changes from 2022-02-14 00:00:20.000 to 2022-02-14 00:00:54.000\n"
            "2022-02-14 00:00:25.000 CIP temp 1: yellow high -> green (39.00 C)\n"
            "2022-02-14 00:00:30.000 curr System Mode: green -> yellow (SAVE)\n"
            "2022-02-14 00:00:50.000 CIP temp 1: green -> red low (-25.00 C)\n"
            "time in each state\n"
            "CIP temp 1: green 0:00:25.000, yellow high 0:00:05.000, red low 0:00:04.000\n"
            "curr System Mode: green 0:00:10.000, yellow 0:00:24.000\n");
  // With no range the report spans the archive from its first reception to its last and starts
  // with the change at 10 s.
  o = Run("limits");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_THAT(o.out, testing::StartsWith("limit state changes from 2022-02-14 00:00:00.000 to "
                                         "2022-02-14 00:01:00.000\n2022-02-14 00:00:10.000 "
                                         "CIP temp 1: green -> yellow high (41.20 C)\n"));
}

TEST_F(ArchiveTool, FailuresAreToldWithTheirExitStatus) {
  const std::string text = folder_ / "notes.txt";
  std::ofstream(text) << std::string(2000, 'x');
  // Nothing ever writes into it: looking into it to tell its format must not wait.
  const std::string fifo = folder_ / "pipe.kss";
  // With no writer, opening this FIFO for reading would block; a tool that did so would hit the 60
  // s timeout and give 124 instead of 1.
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
      {"load --from 2022-02-14 x.kss", 2, "belong to csv and limits"},
      {"limits x.kss", 2, "limits takes no file"},
      {"delete", 2, "unknown command 'delete'"},
      {"load " + fifo, 1, "pipe.kss: not a regular file"},
      {"load --satnogs " + fifo, 1, "pipe.kss: not a regular file"},
      {"load " + (folder_ / ""), 1, "not a regular file"},
      {"csv --from 2022-02-15 --to '2022-02-14 23:00'", 2,
       "--from '2022-02-15' is not before --to '2022-02-14 23:00': the range holds nothing"},
      {"csv --to 2022-02-14 --from 2022-02-14", 2, "is not before --to"},
  };
  // Status 1 marks a file or archive that cannot be used and 2 a usage error; each case also
  // checks a part of the message on standard error.
  for (const auto& c : cases) {
    const Outcome o = Run(c.arguments);
    EXPECT_EQ(o.status, c.status) << c.arguments;
    EXPECT_THAT(o.err, HasSubstr(c.message)) << c.arguments;
  }
  // --version still exits 0 after the -a that Run puts first.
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
  // This runner has no -a and no timeout; env removes both XDG variables and sets HOME to the test
  // folder, so the tool falls back to folders under HOME.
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
  // The first load creates the archive, with its folders, under HOME/.local/share/orvante.
  EXPECT_TRUE(
      std::filesystem::is_regular_file(home + "/.local/share/orvante/orvante_archive.sqlite"));
  o = run("", "summary");
  EXPECT_THAT(o.out, HasSubstr("archive: " + home +
                               "/.local/share/orvante/orvante_archive.sqlite\n"
                               "frames: 3"));

  const std::string data = folder_ / "data";
  // XDG_DATA_HOME moves the data folder; the archive there is new and opens empty, with 0 frames.
  o = run("XDG_DATA_HOME=" + data, "summary");
  EXPECT_THAT(o.out, HasSubstr("archive: " + data + "/orvante/orvante_archive.sqlite\nframes: 0"));

  // The user's conf.ini names another archive, relative to the data folder, or none.
  std::filesystem::create_directories(home + "/.config/orvante");
  // A relative name from conf.ini is placed in the data folder; the line may end in CR LF.
  std::ofstream(home + "/.config/orvante/conf.ini") << "ARCHIVE=frames.sqlite\r\n";
  o = run("", "summary");
  EXPECT_THAT(o.out, HasSubstr("archive: " + home + "/.local/share/orvante/frames.sqlite"));
  // Lower case and spaces around '=' still read as ARCHIVE=NO, which leaves the tool no archive: a
  // usage error, status 2.
  std::ofstream(home + "/.config/orvante/conf.ini") << "archive = no\r\n";
  o = run("", "summary");
  EXPECT_EQ(o.status, 2);
  EXPECT_THAT(o.err, HasSubstr("ARCHIVE=NO"));
  // Reading conf.ini leaves no temporary file beside it.
  EXPECT_FALSE(std::filesystem::exists(home + "/.config/orvante/conf.ini.tmp"));
}

TEST_F(ArchiveTool, AKilledLoadKeepsItsCommittedBatchesAndALaterLoadAddsTheRest) {
  // 120000 frames make the load last long enough to be caught between its first batch and its end.
  constexpr int kFrames = 120000;
  const std::string capture = Capture("big.kss", 1, kFrames);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Standard output goes to /dev/null; standard error stays the test's.
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execl(ORVANTE_ARCHIVE_TOOL, ORVANTE_ARCHIVE_TOOL, "-a", archive_.c_str(), "load",
          capture.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails.
    _exit(127);
  }
  // Killed as soon as its first batch is in.
  std::int64_t seen = 0;
  int status = 0;
  pid_t ended = 0;
  // waitpid with WNOHANG returns 0 while the child runs. The loop ends at the first reception seen
  // or when the child ends by itself. Each pass opens a new reader, so it sees only committed
  // batches.
  while (seen == 0 && (ended = waitpid(child, &status, WNOHANG)) == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    try {
      Archive reader(archive_);
      seen = ReceptionCount(reader);
    } catch (const ArchiveError& e) {
      ADD_FAILURE() << e.what();
    }
  }
  // Only a child still running is killed; one that already ended left its status, and the next
  // check then fails.
  if (ended == 0) {
    kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, &status, 0), child);
  }
  ASSERT_TRUE(WIFSIGNALED(status)) << "the load ended before it was killed";
  ASSERT_GT(seen, 0);

  std::int64_t kept = 0;
  {
    Archive reopened(archive_);
    // SQLite's integrity check must still say ok after the kill.
    Statement check(reopened.connection(), "PRAGMA integrity_check");
    ASSERT_TRUE(check.Step());
    EXPECT_EQ(check.Text(0), "ok");
    kept = ReceptionCount(reopened);
    EXPECT_GE(kept, seen);
    EXPECT_LT(kept, kFrames);
    // Batches hold 5000 receptions, so the count kept is a multiple of 5000. With 10000 kept, the
    // later load tells 110000 new and 10000 already known.
    EXPECT_EQ(kept % 5000, 0) << "whole batches only";
  }
  const Outcome o = Run("load " + capture);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string added = std::to_string(kFrames - kept);
  EXPECT_EQ(o.out, capture + ": " + added + " new, " + std::to_string(kept) +
                       " already known, 0 not decodable; " + added + " receptions added\n");
}

// The lines of a CSV text, each without its CR LF.
std::vector<std::string> CsvLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    // The last line is taken whole even without a CR LF after it, as substr with an npos length
    // runs to the end.
    start = end == std::string::npos ? text.size() : end + 2;
  }
  return lines;
}

// The wide CSV of fields as the archive's full CSV gives their values: its time column and
// the fields' columns. A reception of unknown time has no place on a plot's time axis.
std::string ColumnsOf(const std::vector<std::string>& full_lines,
                      const std::vector<decoding::FieldIndex>& fields) {
  std::string wide = presentation::PlotCsvHeaderLine(fields);
  for (std::size_t line = 1; line < full_lines.size(); ++line) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    // Only cells followed by ';' are collected, so any text after a row's last ';' is dropped.
    for (std::size_t end; (end = full_lines[line].find(';', start)) != std::string::npos;
         start = end + 1) {
      cells.push_back(full_lines[line].substr(start, end - start));
    }
    // The header, row 0, is skipped by starting at 1.
    if (cells.at(0).empty()) continue;
    wide += cells[0] + ';';
    for (const decoding::FieldIndex field : fields)
      wide += cells.at(static_cast<std::size_t>(field) + 1) + ';';
    wide += "\r\n";
  }
  return wide;
}

TEST_F(ArchiveTool, ThePlotsCsvHoldsTheSameNumbersAsTheArchivesCsv) {
  const std::string data = std::string(ORVANTE_TEST_DATA_DIR) + "/decode/";
  ASSERT_EQ(
      Run("load " + data + "2022-02-18_orvante.kss " + data + "2022-02-17_orvante.kss").status, 0);
  const std::vector<decoding::FieldIndex> fields{53, 0, 55, 134, 40, 44, 95};
  const Outcome all = Run("csv");
  ASSERT_EQ(all.status, 0) << all.err;
  const std::vector<std::string> lines = CsvLines(all.out);
  ASSERT_GE(lines.size(), 8u);

  Archive archive(archive_);
  // A span infinite on both sides reads every reception.
  EXPECT_EQ(presentation::PlotCsvContent(ReadPlotSeries(archive, fields, {-INFINITY, INFINITY}),
                                         {-INFINITY, INFINITY}),
            ColumnsOf(lines, fields));

  // A range from the third reception to the third last, which --to leaves out.
  const std::string from = lines[3].substr(0, 23), to = lines[lines.size() - 3].substr(0, 23);
  // from and to are the first 23 characters of rows 3 and size-3, their times to the millisecond;
  // row 0 is the header.
  const Outcome part = Run("csv --from '" + from + "' --to '" + to + "'");
  ASSERT_EQ(part.status, 0) << part.err;
  // --to is exclusive, so the span ends one millisecond before to.
  const presentation::TimeSpan span{*presentation::StampSeconds(from),
                                    *presentation::StampSeconds(to) - 0.001};
  EXPECT_EQ(presentation::PlotCsvContent(ReadPlotSeries(archive, fields, span), span),
            ColumnsOf(CsvLines(part.out), fields));
}

}  // namespace
}  // namespace orvante::archive
