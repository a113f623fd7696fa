/*
 * Tests the capture file code. AppendCapture and CaptureWriter add entries to a file named for the
 * day; each entry is a stamp record (FEND, 0x09, the receive time, FEND) followed by the chunk,
 * and an entry cut short is taken back. CaptureReader, ReadCaptureRecords and CaptureBlocks split
 * stored bytes at FEND and pair each record with the receive time last set before it.
 * ReadWholeFile reads a file and names the reason when it fails. A FakeClock stepped by a fixed
 * amount makes every stamp predictable.
 */
#include "intake/capture_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "intake/kiss.h"
#include "tests/support/hex.h"
#include "tests/support/temp_folder.h"

namespace orvante::intake {
namespace {

using namespace std::string_literals;
using test_support::ReadFile;
using test_support::TempFolder;

// FEND as a one-character string, so records can be built by concatenation.
const std::string F(1, FEND);

using test_support::Bytes;

ClockReading At(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  ClockReading reading;
  reading.local = {year, month, day, hour, minute, second};
  // Milliseconds become the reading's nanoseconds: 123 gives 123'000'000.
  reading.nanosecond = millisecond * 1'000'000;
  return reading;
}

struct ReadBack {
  std::vector<std::string> stamps;
  std::vector<std::string> records;
  std::string last_stamp;
};

// start is the receive time in effect before any stamp record; last_stamp is the reader's time
// after the last frame, which counts stamps that no record followed.
ReadBack ReadAll(std::string bytes, std::string start = "before") {
  CaptureReader reader(std::move(bytes), std::move(start));
  ReadBack got;
  while (const auto frame = reader.Next()) {
    got.stamps.emplace_back(frame->rx_timestamp);
    got.records.emplace_back(frame->record);
  }
  got.last_stamp = reader.rx_timestamp();
  return got;
}

TEST(AppendCapture, WritesAStampRecordAndTheChunkToTheDaysFile) {
  TempFolder dir;
  FakeClock clock(At(2022, 2, 17, 21, 56, 40, 123));
  clock.step_nanoseconds = 1'000'000;
  // FEND, NUL, 271 bytes, the escaped pair and FEND make 276 bytes; 0xDB 0xDC reads back as a
  // single FEND.
  std::string chunk =
      FEND + std::string(1, '\0') + std::string(271, 'a') + Bytes({0xDB, 0xDC}) + FEND;
  std::string rx = "old";

  const CaptureResult result = AppendCapture(dir.path().string(), chunk, clock, rx);

  const std::string path = dir / "2022-02-17_orvante.kss";
  EXPECT_TRUE(result.written);
  EXPECT_EQ(result.path, path);
  EXPECT_EQ(result.status, "276 bytes has been added to " + path);
  // The file's day and the record's stamp are two readings of the clock.
  EXPECT_EQ(rx, "2022-02-17 21:56:40.124 UTC");
  EXPECT_EQ(ReadFile(path), FEND + std::string(1, '\x09') + rx + FEND + chunk);

  AppendCapture(dir.path().string(), "xyz", clock, rx);
  // Each stamp record is 1 + 1 + 27 + 1 = 30 bytes, so two entries with chunks of 276 and 3 bytes
  // make 339.
  EXPECT_EQ(ReadFile(path).size(), 2 * 30 + 276 + 3u);

  const ReadBack back = ReadAll(ReadFile(path));
  // The empty span between the stamp's closing FEND and the chunk's opening FEND gives no record,
  // and "xyz" has no FEND after it, so only one record comes back.
  ASSERT_EQ(back.records.size(), 1u);
  EXPECT_EQ(back.stamps[0], "2022-02-17 21:56:40.124 UTC");
  EXPECT_EQ(back.records[0], std::string(1, '\0') + std::string(271, 'a') + FEND);
  // One clock step per reading: .123 and .124 for the first entry, .125 and .126 for the second,
  // whose stamp is read even though no record follows it.
  EXPECT_EQ(back.last_stamp, "2022-02-17 21:56:40.126 UTC");
}

TEST(AppendCapture, MakesAMissingFolderAndItsParents) {
  TempFolder dir;
  const std::string folder = (dir / "new/captures");
  FakeClock clock(At(2022, 2, 17, 21, 56, 40, 0));
  std::string rx;
  const CaptureResult result = AppendCapture(folder, "abc", clock, rx);
  EXPECT_TRUE(result.written) << result.status;
  // A 30-byte stamp record plus the 3-byte chunk.
  EXPECT_EQ(ReadFile(folder + "/2022-02-17_orvante.kss").size(), 30u + 3u);
}

TEST(AppendCapture, ReportsAFailedWriteWithPathAndReason) {
  TempFolder dir;
  const std::string plain = dir.Write("plain", "x");
  FakeClock clock(At(2022, 2, 17, 21, 56, 40, 0));
  std::string rx;

  // A folder that cannot be made: a file is in the way.
  CaptureResult result = AppendCapture(plain + "/captures", "abc", clock, rx);
  EXPECT_FALSE(result.written);
  EXPECT_EQ(result.status, "3 bytes could not be added to " + plain +
                               "/captures/2022-02-17_orvante.kss: the folder " + plain +
                               "/captures could not be created: Not a directory");
  EXPECT_EQ(rx, "2022-02-17 21:56:40.000 UTC");  // set all the same

  // The day's file name taken by a folder.
  std::filesystem::create_directory((dir / "2022-02-17_orvante.kss"));
  // A folder at the day's name makes the open fail with EISDIR; the status names the file's path.
  result = AppendCapture(dir.path().string(), "abc", clock, rx);
  EXPECT_FALSE(result.written);
  EXPECT_EQ(result.status, "3 bytes could not be added to " + (dir / "2022-02-17_orvante.kss") +
                               ": Is a directory");
}

// A disk that fills up in the middle of an entry: the file size limit makes the write stop
// part way (EFBIG) the way a full disk would (ENOSPC).
TEST(AppendCapture, AnEntryCutShortIsTakenBackWhole) {
  TempFolder dir;
  FakeClock clock(At(2022, 2, 17, 21, 56, 40, 0));
  std::string rx;
  ASSERT_TRUE(AppendCapture(dir.path().string(), "first entry", clock, rx).written);
  const std::string path = dir / "2022-02-17_orvante.kss";
  const std::string before = ReadFile(path);

  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  small.rlim_cur = before.size() + 40;  // room for the stamp record, not for the chunk
  // SIGXFSZ is ignored while the small limit holds, so the write past it fails with EFBIG instead
  // of ending the test process.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  const CaptureResult result = AppendCapture(dir.path().string(), std::string(300, 'x'), clock, rx);
  // The old limit and handler come back before any check, so no later write in the process runs
  // under the small limit.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(result.written);
  EXPECT_EQ(result.status, "300 bytes could not be added to " + path + ": File too large");
  // The file is exactly as before: the stamp record that did fit is gone along with the cut chunk.
  EXPECT_EQ(ReadFile(path), before);
}

// The day's file may be a device: it is written in place, and its failure told.
TEST(AppendCapture, ADeviceIsWrittenInPlace) {
  TempFolder dir;
  const std::string path = dir / "2022-02-17_orvante.kss";
  // Making a device node needs privilege, so the test is skipped where it is refused; writes to
  // this device fail with ENOSPC, as the expected status shows.
  if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
    GTEST_SKIP() << "mknod is not permitted here: " << std::strerror(errno);
  }
  FakeClock clock(At(2022, 2, 17, 21, 56, 40, 0));
  std::string rx;
  const CaptureResult result = AppendCapture(dir.path().string(), "abc", clock, rx);
  EXPECT_EQ(result.status, "3 bytes could not be added to " + path + ": No space left on device");
  struct stat info {};
  // lstat, not stat, checks the node itself: it is still a character device and has not been
  // replaced by a regular file.
  ASSERT_EQ(lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST(CaptureWriter, KeepsTheFileOpenAndEveryEntryReadableAtOnce) {
  TempFolder dir;
  // Starting at 23:59:59.000 with two 1 ms readings per entry, the 200 entries end before
  // midnight, so all of them go to the 17th's file through one open.
  FakeClock clock(At(2022, 2, 17, 23, 59, 59, 0));
  clock.step_nanoseconds = 1'000'000;
  CaptureWriter writer;
  std::string rx;
  const std::string path = dir / "2022-02-17_orvante.kss";
  std::string written;
  for (int i = 0; i < 200; ++i) {
    const std::string chunk = FEND + std::string(1, '\0') + std::to_string(i) + FEND;
    ASSERT_TRUE(writer.Append(dir.path().string(), chunk, clock, rx).written);
    written += FEND + std::string(1, '\x09') + rx + FEND + chunk;
    // Another reader finds the entry as soon as it has been reported.
    ASSERT_EQ(ReadFile(path), written) << i;
  }
  EXPECT_EQ(writer.opens(), 1);

  // A new day's name opens the next file.
  clock.reading = At(2022, 2, 18, 0, 0, 1, 0);
  ASSERT_TRUE(writer.Append(dir.path().string(), "abc", clock, rx).written);
  EXPECT_EQ(writer.opens(), 2);
  EXPECT_EQ(ReadFile(dir / "2022-02-18_orvante.kss").size(), 30u + 3u);

  // A file moved away while open: the next entry goes to a new file at the name.
  std::filesystem::rename(dir / "2022-02-18_orvante.kss", dir / "moved.kss");
  ASSERT_TRUE(writer.Append(dir.path().string(), "def", clock, rx).written);
  EXPECT_EQ(writer.opens(), 3);
  // The moved file keeps its one entry; the new file at the name holds only the latest one.
  EXPECT_EQ(ReadFile(dir / "2022-02-18_orvante.kss").size(), 30u + 3u);
  EXPECT_EQ(ReadFile(dir / "moved.kss").size(), 30u + 3u);
}

// An entry the open file takes only part of is cut back, and the file opened again for the
// next one.
TEST(CaptureWriter, AnEntryCutShortIsTakenBackAndTheFileOpenedAgain) {
  TempFolder dir;
  FakeClock clock(At(2022, 2, 17, 21, 56, 40, 0));
  CaptureWriter writer;
  std::string rx;
  ASSERT_TRUE(writer.Append(dir.path().string(), "first entry", clock, rx).written);
  const std::string path = dir / "2022-02-17_orvante.kss";
  const std::string before = ReadFile(path);

  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // As in AppendCapture's test: room for the stamp record but not for the 300-byte chunk.
  small.rlim_cur = before.size() + 40;
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  const CaptureResult result = writer.Append(dir.path().string(), std::string(300, 'x'), clock, rx);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(result.status, "300 bytes could not be added to " + path + ": File too large");
  EXPECT_EQ(ReadFile(path), before);
  ASSERT_TRUE(writer.Append(dir.path().string(), "after", clock, rx).written);
  // The cut-short entry closed the file, so "after" needs a second open; it adds a 30-byte stamp
  // record and 5 bytes.
  EXPECT_EQ(writer.opens(), 2);
  EXPECT_EQ(ReadFile(path).size(), before.size() + 30u + 5u);
}

TEST(CaptureReader, SplitsAtEveryFendAndPairsFramesWithStamps) {
  const std::string stamp1 = "2022-02-17 21:56:40.123 UTC";
  const std::string stamp2 = "2022-02-17 21:57:00.000 UTC";
  // Bytes before the first FEND and after the last form no record, and the empty span of F + F is
  // skipped. In the fourth span 0xDB 0xDC reads back as FEND. Stamp records set the time for the
  // records after them and are not returned themselves.
  const std::string bytes = "junk" + F +
                            "\x01"
                            "early" +
                            F + F + "\x09" + stamp1 + F +
                            "\x00"
                            "one"s +
                            F +
                            "\x00"
                            "t"s +
                            Bytes({0xDB, 0xDC}) + "o" + F + "\x09" + stamp2 + F +
                            "\x00"
                            "three"s +
                            F + "tail";
  const ReadBack got = ReadAll(bytes);
  ASSERT_EQ(got.records.size(), 4u);
  EXPECT_EQ(got.records[0],
            "\x01"
            "early");
  // No stamp record comes before it, so it takes the start value.
  EXPECT_EQ(got.stamps[0], "before");
  EXPECT_EQ(got.records[1],
            "\x00"
            "one"s);
  EXPECT_EQ(got.stamps[1], stamp1);
  EXPECT_EQ(got.records[2],
            "\x00"
            "t"s +
                F + "o");
  EXPECT_EQ(got.stamps[2], stamp1);
  EXPECT_EQ(got.records[3],
            "\x00"
            "three"s);
  EXPECT_EQ(got.stamps[3], stamp2);
}

TEST(CaptureReader, FilesWithFewerThanTwoFendsGiveNoRecords) {
  EXPECT_TRUE(ReadAll("").records.empty());
  EXPECT_TRUE(ReadAll("\x00 frame bytes"s).records.empty());
  // A record needs a FEND on each side: text with one FEND or none gives nothing.
  EXPECT_TRUE(ReadAll("\x00 before"s + F + "\x00 after").records.empty());
  EXPECT_EQ(ReadAll(F + "\x00 only"s + F).records.size(), 1u);
}

TEST(CaptureReader, TimeStampRecords) {
  // stamp is the receive time the following data record gets; "before" means the case left the
  // start value unchanged.
  struct Case {
    std::string record;
    std::string stamp;
  };
  // A record of 0x09 and eight more bytes is read as a binary count. Other records give the 27
  // characters ending with "UTC", the 0x09 mark included: 28 characters before it drop the leading
  // "0", 26 take the mark as a first "?", and 25 leave the time as it was. Unsafe bytes become
  // "?", while 0xA0 and 0xE9, above 0x9F, stay.
  const std::vector<Case> cases = {
      {Bytes({0x09, 0, 0, 1, 0x7F, 0x09, 0xAF, 0xF2, 0x3B}), "2022-02-17 21:56:40.123 UTC"},
      {Bytes({0x09, 0, 0, 1, 0x7F, 0x09, 0xAF, 0xF1, 0xC5}), "2022-02-17 21:56:40.005 UTC"},
      // Midnight keeps its time of day.
      {Bytes({0x09, 0, 0, 1, 0x7F, 0x0A, 0x20, 0xDC, 0x00}), "2022-02-18 00:00:00.000 UTC"},
      // A count outside the calendar leaves the date-time empty.
      {Bytes({0x09, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), ".615 UTC"},
      {"\x09"
       "xx 2022-02-17 21:56:40.123 UTC and more",
       "2022-02-17 21:56:40.123 UTC"},
      {"\x09"
       "1-02-17 21:56:40.123 UTC",
       "before"},  // "UTC" too close to the start
      {"\x09"
       "no stamp here at all, none",
       "before"},
      {"\x09"
       "0123456789012345678901234UT",
       "before"},
      {"\x09"
       "0123456789012345678901234UTC",
       "123456789012345678901234UTC"},
      {"\x09"
       "012345678901234567890123UTC",
       "012345678901234567890123UTC"},
      // The mark itself is then a character of the text: a control character, like any other
      // written as "?".
      {"\x09"
       "01234567890123456789012UTC",
       "?01234567890123456789012UTC"},
      // Line ends, NUL, ";" and other controls would split or shift an export's lines.
      {"\x09"
       "2022\r\nFORGED;1;2;3;4;5;6UTC"s,
       "2022??FORGED?1?2?3?4?5?6UTC"},
      {"\x09"
       "2022-02-17 \x00\x1b\x7f\x85\x9f\xa0\xe9:40.1 UTC"s,
       "2022-02-17 ?????\xa0\xe9:40.1 UTC"},
      {"\x09"
       "0123456789012345678901UTC",
       "before"},
  };
  for (const auto& c : cases) {
    // Each case is followed by a data record, which carries the stamp the case set.
    const ReadBack got = ReadAll(F + c.record + F + "\x00 frame"s + F);
    ASSERT_EQ(got.records.size(), 1u) << c.stamp;
    // On failure the record is printed with escapes, since it may hold control bytes.
    EXPECT_EQ(got.stamps[0], c.stamp) << testing::PrintToString(c.record);
  }
}

TEST(ReadCaptureRecords, SetsTheReceiveTimeBeforeEachRecordAndKeepsTheLast) {
  TempFolder dir;
  const std::string path = dir.Write("a.kss", F +
                                                  "\x00"
                                                  "one"s +
                                                  F +
                                                  "\x09"
                                                  "2022-02-17 21:56:40.123 UTC" +
                                                  F +
                                                  "\x00"
                                                  "two"s +
                                                  F +
                                                  "\x09"
                                                  "2022-02-17 21:57:00.000 UTC" +
                                                  F);
  std::string rx = "carried", error;
  std::vector<std::string> seen;
  // The callback reads rx while it runs: each record sees the time from the stamp record before
  // it, and the first sees the value passed in.
  EXPECT_TRUE(ReadCaptureRecords(path, rx, error, [&](std::string_view record) {
    seen.push_back(std::string(record) + "@" + rx);
  }));
  EXPECT_EQ(seen, (std::vector<std::string>{"\x00"
                                            "one@carried"s,
                                            "\x00"
                                            "two@2022-02-17 21:56:40.123 UTC"s}));
  // The stamp after the last record still updates rx.
  EXPECT_EQ(rx, "2022-02-17 21:57:00.000 UTC");

  EXPECT_FALSE(
      ReadCaptureRecords(dir / "missing.kss", rx, error, [](std::string_view) { FAIL(); }));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_EQ(rx, "2022-02-17 21:57:00.000 UTC");
}

// Blocks of any size hold whole records: read one after another they give the records of
// the whole file, also when a record is longer than a block.
TEST(CaptureBlocks, BlocksOfAnySizeGiveTheRecordsOfTheWholeFile) {
  TempFolder dir;
  std::string bytes = "junk before";
  for (int i = 0; i < 40; ++i) {
    bytes += F + "\x09" + "2022-02-17 21:56:4" + std::to_string(i % 10) + ".123 UTC" + F;
    // Record lengths 1 + i*37 % 700 reach up to 699 bytes, longer than blocks of 1, 7 and 300
    // bytes.
    bytes +=
        F +
        std::string(static_cast<std::size_t>(1 + i * 37 % 700), static_cast<char>('a' + i % 26)) +
        F;
  }
  // A span after the last FEND has no closing FEND and gives no record.
  bytes += F + "open at the end";
  const std::string path = dir.Write("blocks.kss", bytes);
  const auto records = [](CaptureReader reader, std::vector<std::string>& out) {
    while (const auto frame = reader.Next())
      out.push_back(std::string(frame->rx_timestamp) + "|" + std::string(frame->record));
    return reader.rx_timestamp();
  };
  std::vector<std::string> whole;
  const std::string last = records(CaptureReader(bytes, ""), whole);
  // Only the 40 data records count; stamp records are not returned.
  ASSERT_EQ(whole.size(), 40u);
  for (const std::size_t size : {1u, 7u, 300u, 1u << 20}) {
    CaptureBlocks blocks(size);
    std::string error;
    ASSERT_TRUE(blocks.Open(path, error)) << error;
    std::vector<std::string> read;
    std::string rx;
    std::string block;
    while (blocks.Next(block))
      rx = records(CaptureReader(block, rx), read);
    EXPECT_EQ(blocks.error(), "");
    EXPECT_EQ(read, whole) << size;
    EXPECT_EQ(rx, last) << size;
  }
}

TEST(ReadWholeFile, ReadsBytesAndNamesTheReasonOfAFailure) {
  TempFolder dir;
  std::string bytes, error;
  const std::string all_bytes = [] {
    std::string b;
    // All 256 byte values, NUL and bytes above 0x7F included, must come back unchanged.
    for (int i = 0; i < 256; ++i)
      b.push_back(static_cast<char>(i));
    return b;
  }();
  EXPECT_TRUE(ReadWholeFile(dir.Write("a.kss", all_bytes), bytes, error));
  EXPECT_EQ(bytes, all_bytes);
  EXPECT_TRUE(ReadWholeFile(dir.Write("empty.kss", ""), bytes, error));
  EXPECT_EQ(bytes, "");

  EXPECT_FALSE(ReadWholeFile(dir / "missing.kss", bytes, error));
  EXPECT_EQ(error, "No such file or directory");
  // A folder opens but is refused as not a regular file.
  EXPECT_FALSE(ReadWholeFile(dir.path().string(), bytes, error));
  EXPECT_EQ(error, "not a regular file");
  // Root is not held back by permission bits, so the unreadable file is only tried for other
  // users.
  if (geteuid() != 0) {
    const std::string locked = dir.Write("locked.kss", "x");
    chmod(locked.c_str(), 0);
    EXPECT_FALSE(ReadWholeFile(locked, bytes, error));
    EXPECT_EQ(error, "Permission denied");
  }
}

}  // namespace
}  // namespace orvante::intake
