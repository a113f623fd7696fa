#include "tools/orvante-decode/batch_decoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/beacon_decoder.h"
#include "export/csv_export.h"
#include "intake/capture_file.h"
#include "intake/kiss.h"
#include "intake/satnogs.h"
#include "tests/support/beacons.h"
#include "tests/support/capture_files.h"
#include "tools/orvante-decode/decode_command.h"

namespace orvante::tools {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The CSV file of a whole file read at once through the import's readers and decoded one
// record after another: the single-threaded path the pieces must reproduce.
std::string WholeFileCsv(const std::string& bytes, InputFormat format, long long limit) {
  std::string csv = exports::CsvHeaderLine();
  decoding::FrameBuffer frame;
  decoding::TelemetryRecord record;
  long long kept = 0;
  const auto keep = [&](std::string_view rx_timestamp) {
    if (kept++ >= limit) return;
    record.RxTimestamp.assign(rx_timestamp);
    decoding::DecodeValues(frame, record);
    exports::AppendCsvRecordLine(csv, record);
  };
  if (format == InputFormat::Satnogs) {
    intake::SatnogsReader reader(bytes);
    while (const auto line = reader.Next()) {
      if (line->octets.size() != decoding::BeaconLength) continue;
      frame.StoreRun(line->octets, 1);
      keep(line->rx_timestamp);
    }
  } else {
    intake::CaptureReader reader(bytes, "");
    while (const auto record_read = reader.Next()) {
      if (record_read->record.size() != decoding::BeaconLength + 1) continue;
      frame.StoreRun({reinterpret_cast<const std::uint8_t*>(record_read->record.data()),
                      record_read->record.size()},
                     0);
      keep(record_read->rx_timestamp);
    }
  }
  return csv;
}

// Random SatNOGS lines: beacons, repeats, empty and short lines, lines too long for any
// frame (also as the header and the last line), lone CRs inside lines.
std::string RandomExport(std::mt19937& random, int lines, std::string_view eol) {
  std::string text = random() % 4 == 0 ? std::string(BatchDecoder::kLongLine + 9, 'H') : "head";
  std::string previous;
  for (int i = 0; i < lines; ++i) {
    std::string line;
    switch (random() % 10) {
      case 0:
        line = previous;
        break;
      case 1:
        break;
      case 2:
        line = test_support::Stamp(i) + "|0A\rB";
        break;
      case 3:
        line = test_support::Stamp(i) + "|" +
               std::string(BatchDecoder::kLongLine + random() % 3000, 'A');
        break;
      default:
        line = test_support::SatnogsLine(test_support::Stamp(i),
                                         test_support::RandomBeaconOctets(random));
    }
    text.append(eol).append(line);
    previous = line;
  }
  for (unsigned k = random() % 3; k > 0; --k)
    text.append(eol);
  return text;
}

// Written stamp with its " UTC", as the live road writes it.
std::string StampRecord(int i) {
  return "\xC0\x09" + test_support::Stamp(i) + ".123 UTC\xC0";
}

// Random capture entries: stamped beacons (escapes included), 9-byte stamps, junk, empty
// records, records too long for any frame, and long stamp records whose "UTC" comes early
// or only far inside.
std::string RandomCapture(std::mt19937& random, int entries) {
  std::string bytes = "junk before the first FEND";
  for (int i = 0; i < entries; ++i) {
    switch (random() % 12) {
      case 0:
        bytes += "\xC0\x09\x00\x00\x01\x7F\x00\x00\x00\x00\xC0";
        break;
      case 1:
        bytes += "\xC0\xC0short\xC0";
        break;
      case 2:
        bytes += "\xC0" + std::string(BatchDecoder::kLongRecord + random() % 5000, 'x') + "\xC0";
        break;
      case 3:
        bytes += "\xC0\x09" + test_support::Stamp(i) + ".456 UTC" +
                 std::string(BatchDecoder::kLongRecord + random() % 100, 'y') + "\xC0";
        break;
      case 4: {
        // "UTC" far inside; escapes just before it.
        std::string record =
            "\xC0\x09" + std::string(BatchDecoder::kLongRecord + random() % 9000, 'z');
        record += "2022-02-18 00:00:0\xDB\xDC\xDB\xDD.789 UTC tail\xC0";
        bytes += record;
        break;
      }
      default:
        bytes += StampRecord(i) + intake::KissFrameOf(test_support::RandomBeaconOctets(random));
    }
  }
  bytes += "\xC0open record at the end";
  return bytes;
}

class BatchDecoderTest : public testing::Test {
 protected:
  BatchDecoderTest() {
    std::string pattern = (fs::temp_directory_path() / "orvante_batch_XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
  }
  ~BatchDecoderTest() override { fs::remove_all(folder_); }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  std::string Decoded(const std::string& input, InputFormat format, std::size_t block, int threads,
                      long long limit = 1LL << 40) const {
    {
      Output out(Path("out.csv"));
      BatchDecoder decoder(out, limit, std::nullopt, block, threads);
      ProgressBar progress(0);
      std::string error;
      EXPECT_TRUE(decoder.DecodeFile(input, format, progress, error)) << error;
      EXPECT_TRUE(out.Finish());
    }
    return Read(Path("out.csv"));
  }

  fs::path folder_;
};

// Pieces cut anywhere and decoded on any number of threads give, byte for byte, what the
// whole file read at once gives.
TEST_F(BatchDecoderTest, PiecesOnAnyThreadsGiveWhatTheWholeFileGives) {
  std::mt19937 random(17);
  for (int round = 0; round < 6; ++round) {
    const bool satnogs = round % 2 == 0;
    const InputFormat format = satnogs ? InputFormat::Satnogs : InputFormat::Kiss;
    const std::string bytes =
        satnogs ? RandomExport(random, 300, round < 4 ? "\r\n" : "\n") : RandomCapture(random, 300);
    const std::string input = Path("input");
    Write(input, bytes);
    const std::string expected = WholeFileCsv(bytes, format, 1LL << 40);
    ASSERT_GT(std::count(expected.begin(), expected.end(), '\n'), 100) << round;
    for (const std::size_t block : {100u, 4093u, 65536u}) {
      for (const int threads : {1, 2, 3}) {
        EXPECT_EQ(Decoded(input, format, block, threads), expected)
            << "round " << round << " block " << block << " threads " << threads;
      }
    }
    // The first records only, however the pieces fall.
    EXPECT_EQ(Decoded(input, format, 4093, 3, 7), WholeFileCsv(bytes, format, 7)) << round;
  }
}

// A line or record too long for any frame costs no more memory than a block: one of
// 64 MB is read past with blocks of 64 kB, and the frames around it are decoded.
TEST_F(BatchDecoderTest, LongLinesAndRecordsAreReadPast) {
  std::mt19937 random(3);
  const std::string beacon_line =
      test_support::SatnogsLine(test_support::Stamp(1), test_support::RandomBeaconOctets(random));
  std::string text = "head\r\n" + beacon_line + "\r\n2022-02-17 00:00:02|";
  text.append(std::size_t{64} << 20, 'F');
  text += "\r\n" + beacon_line + "\r\n";
  Write(Path("long.csv"), text);
  EXPECT_EQ(Decoded(Path("long.csv"), InputFormat::Satnogs, 1 << 16, 2),
            WholeFileCsv(text, InputFormat::Satnogs, 1 << 30));

  std::string capture =
      StampRecord(1) + intake::KissFrameOf(test_support::RandomBeaconOctets(random)) + "\xC0\x09";
  capture.append(std::size_t{64} << 20, 'C');
  capture += "2022-02-19 11:22:33.444 UTC\xC0" +
             intake::KissFrameOf(test_support::RandomBeaconOctets(random));
  Write(Path("long.kss"), capture);
  const std::string csv = Decoded(Path("long.kss"), InputFormat::Kiss, 1 << 16, 2);
  EXPECT_EQ(csv, WholeFileCsv(capture, InputFormat::Kiss, 1 << 30));
  EXPECT_NE(csv.find("\r\n2022-02-19 11:22:33.444 UTC;"), std::string::npos);
}

TEST_F(BatchDecoderTest, InputWithoutFramesIsNamedInAWarning) {
  Write(Path("empty.csv"), "");
  Write(Path("garbage.kss"), "\xC0no frame here\xC0");
  std::mt19937 random(1);
  Write(Path("good.csv"), "head\r\n" +
                              test_support::SatnogsLine(test_support::Stamp(1),
                                                        test_support::RandomBeaconOctets(random)) +
                              "\r\n");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> warned;
  };
  const std::vector<Case> cases = {
      {{"--satnogs", Path("empty.csv"), Path("good.csv")}, {Path("empty.csv")}},
      {{"--kiss", Path("garbage.kss")}, {Path("garbage.kss")}},
      // A file whose size reads 0 but that holds text.
      {{"--satnogs", "/proc/self/status"}, {"/proc/self/status"}},
      {{Path("good.csv")}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-o", Path("out.csv")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const std::vector<std::string_view> views(args.begin(), args.end());
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunDecodeCommand(views), 0) << c.args.back();
    const std::string errors = testing::internal::GetCapturedStderr();
    for (const std::string& path : c.warned) {
      EXPECT_NE(errors.find(path + ": warning: no beacon frame found"), std::string::npos)
          << errors;
    }
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), static_cast<long>(c.warned.size()))
        << errors;
  }
}

}  // namespace
}  // namespace orvante::tools
