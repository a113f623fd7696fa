/*
 * Checks the orvante-decode command and its batch decoder against the program's own import: for
 * the same inputs, the CSV written must equal what a Station with fake view, keys, pump and clock
 * imports and exports. Each test copies golden inputs into a fresh temporary folder, so outputs
 * written under default names land beside them. ProgramCsv is the reference that most tests
 * compare against. Other tests cover the record limit, reading in blocks, exit codes 0, 1 and 2
 * with their messages, help text, a missing report record and option parsing.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "decoding/beacon_decoder.h"
#include "export/csv_export.h"
#include "intake/satnogs.h"
#include "presentation/quiet_view.h"
#include "presentation/tests/recording_view.h"
#include "station/station.h"
#include "tests/support/beacons.h"
#include "tests/support/temp_folder.h"
#include "tools/orvante-decode/batch_decoder.h"
#include "tools/orvante-decode/decode_command.h"

namespace orvante::tools {
namespace {

namespace fs = std::filesystem;

using test_support::ReadFile;
using test_support::WriteFile;

using presentation::NoTurns;

// The views point into args, which lives until RunDecodeCommand returns.
int Decode(std::vector<std::string> args) {
  const std::vector<std::string_view> views(args.begin(), args.end());
  return RunDecodeCommand(views);
}

class DecodeCommandTest : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder_ / name; }

  // Copies a golden input into the scratch folder.
  std::string Golden(const std::string& name) const {
    // With default options copy_file fails if the target exists, so a test can copy each golden
    // name only once.
    fs::copy_file(fs::path(ORVANTE_TEST_DATA_DIR) / "decode" / name, folder_ / name);
    return Path(name);
  }

  // What "Write CSV File" writes after the program's import of paths (already sorted).
  static std::string ProgramCsv(const std::vector<std::string>& paths, bool satnogs) {
    // The station needs a view, keys, a pump and a clock; fakes are enough because only its
    // history is read afterwards.
    presentation::RecordingView view;
    presentation::FakeKeyState keys;
    NoTurns pump;
    intake::FakeClock clock;
    station::Station station(view, keys, pump, clock);
    if (satnogs) {
      station.ImportSatnogsFiles(paths);
    } else {
      station.ImportKissFiles(paths);
    }
    // This is the reference text that the command's output must match byte for byte.
    return exports::CsvContent(station.history());
  }

  // A SatNOGS export of n random beacons, each line repeated 1 to 3 times, with some
  // 271-octet lines in between; the line ends given.
  std::string RepetitiveExport(int n, std::string_view eol, bool final_eol) const {
    std::mt19937 random(5);
    std::string text = "timestamp|frame";
    for (int i = 0; i < n; ++i) {
      std::string octets = test_support::RandomBeaconOctets(random);
      // Dropping one octet leaves a 271-octet line, which is not a beacon and gives no record.
      if (i % 17 == 5) octets.pop_back();
      const std::string line = test_support::SatnogsLine(test_support::Stamp(i), octets);
      // r starts at 0, 1 or 2 and counts up to 3, so each line appears 3, 2 or 1 times; the
      // repeats must give one record, not several.
      for (unsigned r = random() % 3; r < 3; ++r)
        text.append(eol).append(line);
    }
    if (final_eol) text.append(eol);
    return text;
  }

  test_support::TempFolder folder_;
};

TEST_F(DecodeCommandTest, OutputIsWhatTheProgramWritesAfterTheImport) {
  const std::vector<std::string> kiss = {Golden("2022-02-17_orvante.kss"),
                                         Golden("2022-02-18_orvante.kss")};
  // The inputs are given in reverse order while the reference imports them sorted, so the command
  // must order its inputs the same way.
  EXPECT_EQ(Decode({"-o", Path("kiss.csv"), kiss[1], kiss[0]}), 0);
  EXPECT_EQ(ReadFile(Path("kiss.csv")), ProgramCsv(kiss, false));

  const std::vector<std::string> satnogs = {Golden("pass_a.csv"), Golden("Pass_b.csv")};
  EXPECT_EQ(Decode({"-o", Path("satnogs.csv"), satnogs[1], satnogs[0]}), 0);
  EXPECT_EQ(ReadFile(Path("satnogs.csv")), ProgramCsv(satnogs, true));
}

TEST_F(DecodeCommandTest, KeepsTheFirstThousandRecordsUnlessAll) {
  const std::string input = Path("big.csv");
  WriteFile(input, RepetitiveExport(1200, "\r\n", true));
  EXPECT_EQ(Decode({"-o", Path("limited.csv"), input}), 0);
  const std::string limited = ReadFile(Path("limited.csv"));
  EXPECT_EQ(limited, ProgramCsv({input}, true));
  // 1200 distinct beacons exceed the default limit: 1000 records plus the header line give 1001
  // newlines.
  EXPECT_EQ(std::count(limited.begin(), limited.end(), '\n'), 1001);

  EXPECT_EQ(Decode({"--all", "-o", Path("all.csv"), input}), 0);
  const std::string all = ReadFile(Path("all.csv"));
  int beacons = 0;
  // Indices with i % 17 == 5 were shortened to 271 octets; there are 71 of them below 1200, so
  // 1129 beacons remain.
  for (int i = 0; i < 1200; ++i)
    beacons += i % 17 == 5 ? 0 : 1;
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), beacons + 1);
  // The limited output is the first thousand records of the full run, not some other selection.
  EXPECT_TRUE(all.starts_with(limited));
}

// Reading backwards in blocks must import what reading the whole file imports, wherever
// the blocks begin: inside a line, at a repeated line, inside a CR LF pair.
TEST_F(DecodeCommandTest, BlocksGiveWhatTheWholeFileGives) {
  struct Shape {
    std::string_view eol;
    bool final_eol;
  };
  // Both line-end styles, each with and without a final line end, so the last line is read both
  // with and without a terminator.
  for (const Shape shape :
       {Shape{"\r\n", true}, Shape{"\r\n", false}, Shape{"\n", true}, Shape{"\n", false}}) {
    const std::string text = RepetitiveExport(60, shape.eol, shape.final_eol);
    const std::string input = Path("blocks.csv");
    WriteFile(input, text);
    // The whole file through the reader, every record kept.
    std::string expected = exports::CsvHeaderLine();
    intake::SatnogsReader reader(text);
    decoding::FrameBuffer frame;
    decoding::TelemetryRecord record;
    while (const auto line = reader.Next()) {
      // Only 272-octet frames are decoded; this mirrors the filter the batch decoder applies.
      if (line->octets.size() != 272) continue;
      frame.StoreRun(line->octets, 1);
      record.RxTimestamp.assign(line->rx_timestamp);
      decoding::DecodeValues(frame, record);
      exports::AppendCsvRecordLine(expected, record);
    }
    // The sizes range from far below a line to the whole file at once, so the block edges fall in
    // many different places.
    for (const std::size_t block : {100u, 567u, 1000u, 1131u, 1132u, 1133u, 5000u, 1u << 20}) {
      {
        Output out(Path("out.csv"));
        // The limit of 1 << 30 keeps every record, so the output can be compared with the
        // unlimited reference.
        BatchDecoder decoder(out, 1 << 30, std::nullopt, block);
        ProgressBar progress(0);
        std::string error;
        ASSERT_TRUE(decoder.DecodeFile(input, InputFormat::Satnogs, progress, error)) << error;
        ASSERT_TRUE(out.Finish());
      }
      EXPECT_EQ(ReadFile(Path("out.csv")), expected)
          << "block " << block << " eol " << shape.eol.size() << " final " << shape.final_eol;
    }
    // Decoding must not modify its input file.
    EXPECT_EQ(ReadFile(input), text);
  }
}

TEST_F(DecodeCommandTest, CaptureFilesReadInBlocksGiveTheSameRecords) {
  const std::string input = Golden("2022-02-17_orvante.kss");
  const std::string expected = ProgramCsv({input}, false);
  // A block of 1 byte makes every KISS frame and time stamp span many blocks.
  for (const std::size_t block : {1u, 7u, 100u, 276u, 1u << 20}) {
    {
      Output out(Path("out.csv"));
      // The golden capture holds fewer than 1000 records, so this limit still keeps all of them.
      BatchDecoder decoder(out, 1000, std::nullopt, block);
      ProgressBar progress(0);
      std::string error;
      ASSERT_TRUE(decoder.DecodeFile(input, InputFormat::Kiss, progress, error)) << error;
      ASSERT_TRUE(out.Finish());
    }
    EXPECT_EQ(ReadFile(Path("out.csv")), expected) << "block " << block;
  }
}

TEST_F(DecodeCommandTest, UnreadableInputIsNamedAndTheOthersStillDecoded) {
  const std::string good = Golden("pass_a.csv");
  testing::internal::CaptureStderr();
  // A missing input gives exit code 1, yet the readable file is still decoded and written.
  EXPECT_EQ(Decode({"-o", Path("out.csv"), Path("missing.csv"), good}), 1);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find(Path("missing.csv") + ": No such file or directory"), std::string::npos)
      << errors;
  EXPECT_EQ(ReadFile(Path("out.csv")), ProgramCsv({good}, true));

  // An output that cannot be created is told before anything is read.
  testing::internal::CaptureStderr();
  // The output's folder does not exist; the command must fail with the system error for that path.
  EXPECT_EQ(Decode({"-o", Path("no/out.csv"), good}), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(Path("no/out.csv") +
                                                        ": No such file or directory"),
            std::string::npos);

  // Nothing readable: no output at all.
  testing::internal::CaptureStderr();
  // Without -o, the output name comes from the input name; since the input cannot be read,
  // missing.csv must not appear.
  EXPECT_EQ(Decode({Path("missing.kss")}), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(fs::exists(Path("missing.csv")));
}

TEST_F(DecodeCommandTest, UsageErrorsExitWithTwoAndWriteNothing) {
  const std::string kss = Golden("2022-02-17_orvante.kss");
  const std::string csv = Golden("pass_a.csv");
  const std::string before = ReadFile(csv);
  // Every case must be rejected as a usage error before any file is opened or written.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--bogus", kss},
      {"--kiss", "--satnogs", kss},
      {"-o"},
      {"--report", "0", kss},
      {"--report", "x", kss},
      {"-r", "x.tlm", kss},
      {"-o", "-", "--report", "1", "-r", "-", kss},
      // An input file as the output, named directly or through the default names.
      {"--satnogs", "-o", csv, csv},
      {"--kiss", "-o", kss, kss},
      {"--report", "1", "-r", kss, kss},
      // A capture file and a SatNOGS export together.
      {kss, csv},
  };
  for (const auto& args : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(Decode(args), 2) << testing::PrintToString(args);
    const std::string errors = testing::internal::GetCapturedStderr();
    // One line: the program, the complaint and where to read more.
    EXPECT_TRUE(errors.starts_with("orvante-decode: ")) << errors;
    EXPECT_TRUE(errors.ends_with(" (try 'orvante-decode --help')\n")) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  }
  EXPECT_EQ(ReadFile(csv), before);
  // Only the two golden copies may remain in the folder; any output file would raise this count.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), 2);
}

TEST_F(DecodeCommandTest, HelpGoesToStandardOutput) {
  testing::internal::CaptureStdout();
  // Help is not an error, so the exit code is 0.
  EXPECT_EQ(Decode({"--help"}), 0);
  const std::string help = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(
      help.starts_with("Usage: orvante-decode [--satnogs | --kiss] [-o OUT.csv] "
                       "[--report N [-r OUT.tlm]] [--all] [-j N] FILE...\n"));
}

TEST_F(DecodeCommandTest, ReportOfAMissingRecordFailsButTheCsvIsWritten) {
  const std::string kss = Golden("2022-02-18_orvante.kss");
  testing::internal::CaptureStderr();
  // The golden file for that day yields two records, so record 3 does not exist and the exit code
  // is 1.
  EXPECT_EQ(Decode({"--report", "3", kss}), 1);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("--report 3: no such record; 2 records were kept"), std::string::npos)
      << errors;
  // The CSV is still written under its default name, but no report file is created.
  EXPECT_TRUE(fs::exists(Path("2022-02-18_orvante.csv")));
  EXPECT_FALSE(fs::exists(Path("2022-02-18_orvante.tlm")));
}

TEST(DecodeOptionsTest, FormatGuess) {
  EXPECT_EQ(GuessFormat("timestamp|frame\r\n2022"), InputFormat::Satnogs);
  // Empty text counts as a SatNOGS export, while text starting with C0 09 counts as a capture
  // file.
  EXPECT_EQ(GuessFormat(""), InputFormat::Satnogs);
  EXPECT_EQ(GuessFormat("\xC0\x09"), InputFormat::Kiss);
}

TEST(DecodeOptionsTest, ValuesInEitherFormAndFilesAfterDashDash) {
  const std::vector<std::string_view> args = {
      "--report=7", "--output=o.csv", "-r", "r.tlm", "--all", "--", "-x.kss"};
  const ParsedOptions parsed = ParseOptions(args);
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.report, 7);
  EXPECT_EQ(parsed.options.output, "o.csv");
  EXPECT_EQ(parsed.options.report_output, "r.tlm");
  EXPECT_TRUE(parsed.options.all);
  EXPECT_EQ(parsed.options.files, std::vector<std::string>{"-x.kss"});
}

}  // namespace
}  // namespace orvante::tools
