/*
 * Tests how the archive reports and survives failures: files it must refuse, another connection's
 * exclusive lock, a page cap under which commits fail with the Full kind, the size of the
 * write-ahead log, and two forked processes writing one file. OpenFailure opens a path and writes
 * one frame to learn which ArchiveError kind comes out. WriteArchiveWithFrames builds real archive
 * files that the refusal test then alters.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "archive/archive.h"
#include "archive/schema.h"
#include "archive/tests/archive_fixture.h"

namespace orvante::archive {
namespace {

// The kind of ArchiveError that opening path throws; Other when it opens.
ErrorKind OpenFailure(const std::string& path, std::string& message) {
  // With a batch of 1 the writer commits on each Add, as the lock test relies on, so a file that
  // opens but cannot be written still throws here.
  try {
    Archive archive(path);
    ArchiveWriter writer(archive, 1);
    writer.Add(Beacon(1), "2022-02-18 10:00:00.000", Road::Live, "s:1");
  } catch (const ArchiveError& e) {
    message = e.what();
    EXPECT_EQ(e.path(), path);
    return e.kind();
  }
  message.clear();
  return ErrorKind::Other;
}

void WriteArchiveWithFrames(const std::string& path, int frames) {
  Archive archive(path);
  ArchiveWriter writer(archive, 1000);
  for (int n = 1; n <= frames; ++n)
    writer.Add(Beacon(n), Stamp(n), Road::Live, "s:1");
  writer.Commit();
  // TRUNCATE copies the log into the main file and empties the log, so the byte overwrite below
  // hits the schema that the file really holds.
  archive.connection().Execute("PRAGMA wal_checkpoint(TRUNCATE)");
}

TEST(ArchiveFaults, RefusesFilesItCannotUseAndSaysWhy) {
  ArchiveFolder folder;
  const std::string text = folder / "notes.txt";
  std::ofstream(text) << std::string(4096, 'x');

  const std::string foreign = folder / "other.sqlite";
  {
    Connection other(foreign, true);
    other.Execute("CREATE TABLE addresses (name TEXT)");
  }

  const std::string newer = folder / "newer.sqlite";
  WriteArchiveWithFrames(newer, 1);
  {
    Connection later(newer, false);
    later.Execute(("PRAGMA user_version = " + std::to_string(CurrentSchemaVersion() + 1)).c_str());
  }

  // A frame archive whose schema page is overwritten.
  const std::string damaged = folder / "damaged.sqlite";
  WriteArchiveWithFrames(damaged, 200);
  {
    std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
    // The SQLite header takes the first 100 bytes, so the file still reads as SQLite while the
    // start of its first page, which holds the schema, is overwritten.
    file.seekp(100);
    file << std::string(3000, '\x5A');
  }

  const std::string too_new =
      "newer version of the program (archive version " + std::to_string(CurrentSchemaVersion() + 1);
  const struct {
    std::string path;
    ErrorKind kind;
    const char* reason;
  } cases[] = {
      {text, ErrorKind::NotDatabase, "is not an SQLite database"},
      {foreign, ErrorKind::Foreign, "of another program"},
      {newer, ErrorKind::TooNew, too_new.c_str()},
      {damaged, ErrorKind::Corrupt, "is damaged"},
      {folder / "no such folder" + "/a.sqlite", ErrorKind::CannotOpen, "cannot be opened"},
  };
  for (const auto& c : cases) {
    std::string message;
    EXPECT_EQ(OpenFailure(c.path, message), c.kind) << c.path << ": " << message;
    // Every message names the path followed by ": " and then gives the reason listed for its case.
    EXPECT_NE(message.find(c.path + ": "), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }
  // Refusing a newer file must not change its version number.
  Connection later(newer, false);
  EXPECT_EQ(later.QueryInteger("PRAGMA user_version"), CurrentSchemaVersion() + 1)
      << "a newer file is left as it is";
}

TEST(ArchiveFaults, ALockHeldTooLongIsToldAndLosesNothingCommitted) {
  ArchiveFolder folder;
  const std::string path = folder / "a.sqlite";
  Archive archive(path, 50);
  ArchiveWriter writer(archive, 1);
  writer.Add(Beacon(1), "2022-02-18 10:00:01.000", Road::Live, "s:1");

  Archive other(path);
  // This open transaction holds the file's write lock until the COMMIT below.
  other.connection().Execute("BEGIN EXCLUSIVE");
  try {
    writer.Add(Beacon(2), "2022-02-18 10:00:02.000", Road::Live, "s:1");
    ADD_FAILURE() << "wrote past another program's lock";
  } catch (const ArchiveError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Locked) << e.what();
    EXPECT_NE(e.reason().find("locked by another program"), std::string::npos) << e.what();
  }
  // With the lock gone, beacon 3 commits. Beacon 2 was dropped with its failed batch, so beacons 1
  // and 3 make the count of 2.
  other.connection().Execute("COMMIT");
  writer.Add(Beacon(3), "2022-02-18 10:00:03.000", Road::Live, "s:1");
  EXPECT_EQ(writer.committed().new_receptions, 2);
  EXPECT_EQ(ReceptionCount(archive), 2);
}

TEST(ArchiveFaults, AFullDiskCountsNothingThatIsNotWritten) {
  ArchiveFolder folder;
  Archive archive(folder / "a.sqlite");
  // The file may grow by a few pages only, as on a disk that is nearly full.
  const std::int64_t pages = archive.connection().QueryInteger("PRAGMA page_count");
  // Allows 40 more pages, far fewer than 10000 beacons need, so the commit of some batch of 100
  // must fail.
  archive.connection().Execute(("PRAGMA max_page_count = " + std::to_string(pages + 40)).c_str());
  ArchiveWriter writer(archive, 100);
  ErrorKind kind = ErrorKind::Other;
  int n = 1;
  try {
    for (; n <= 10000; ++n)
      writer.Add(Beacon(n), Stamp(n), Road::Live, "s:1");
  } catch (const ArchiveError& e) {
    kind = e.kind();
    EXPECT_NE(e.reason().find("disk is full"), std::string::npos) << e.what();
  }
  ASSERT_EQ(kind, ErrorKind::Full) << "stopped at frame " << n;
  EXPECT_GT(writer.committed().new_receptions, 0);
  EXPECT_EQ(writer.committed().new_receptions, ReceptionCount(archive));
  EXPECT_EQ(writer.committed().new_frames,
            archive.connection().QueryInteger("SELECT count(*) FROM frames"));
  // The failed batch is dropped, not kept pending.
  EXPECT_EQ(writer.pending_frames(), 0);
  // The committed receptions are beacons 1 to c, so the lost batch began at c + 1. For example,
  // with c = 300 it held beacons 301 up to the failing n.
  const int lost_from = static_cast<int>(writer.committed().new_receptions) + 1;
  ASSERT_LT(lost_from, n) << "the lost batch held frames written before the failing one";

  // Room again. Nothing of the lost batch comes back unasked...
  archive.connection().Execute("PRAGMA max_page_count = 1000000");
  // Only beacon n goes in, so the count becomes c + 1: the lost frames do not come back by
  // themselves.
  writer.Add(Beacon(n), Stamp(n), Road::Live, "s:1");
  writer.Commit();
  EXPECT_EQ(ReceptionCount(archive), lost_from);
  // ...and its frames, written anew, are none taken for known.
  for (int again = lost_from; again < n; ++again)
    writer.Add(Beacon(again), Stamp(again), Road::Live, "s:1");
  writer.Commit();
  // If the writer reused a frame id from the rolled-back batch, a reception would point at no
  // frame; this query must find none.
  EXPECT_EQ(archive.connection().QueryInteger(
                "SELECT count(*) FROM receptions WHERE frame_id NOT IN (SELECT id FROM frames)"),
            0);
  EXPECT_EQ(ReceptionCount(archive), n);
  // Each reception is of the frame received then, none of a frame id the lost batch gave.
  const auto stored = archive.Newest({}, n);
  ASSERT_EQ(stored.size(), static_cast<std::size_t>(n));
  int wrong = 0;
  for (std::size_t k = 0; k < stored.size(); ++k)
    wrong += stored[k].octets != Beacon(static_cast<int>(k) + 1) ? 1 : 0;
  EXPECT_EQ(wrong, 0);
}

// The log's space is the disk's: after a large batch it shrinks back once the batch is in the
// file, and a failed batch gives back what it took.
TEST(ArchiveFaults, TheWriteAheadLogStaysBounded) {
  ArchiveFolder folder;
  const std::string path = folder / "a.sqlite";
  const auto log_size = [&] {
    std::error_code error;
    const auto size = std::filesystem::file_size(path + "-wal", error);
    return error ? std::uintmax_t{0} : size;
  };
  // 4 MiB, which the 30000-frame batch is expected to exceed.
  constexpr std::uintmax_t kBound = 4u << 20;
  Archive archive(path);
  {
    ArchiveWriter writer(archive, 30000);
    for (int n = 1; n <= 30000; ++n)
      writer.Add(Beacon(n), Stamp(n), Road::Live, "s:1");
    writer.Commit();
  }
  const std::uintmax_t after_batch = log_size();
  EXPECT_GT(after_batch, kBound);
  ArchiveWriter writer(archive, 1);
  // These are three commits of one frame each; by their end the log must be back under the bound.
  for (int n = 30001; n <= 30003; ++n)
    writer.Add(Beacon(n), Stamp(n), Road::Live, "s:1");
  EXPECT_LE(log_size(), kBound) << "after a batch that left it at " << after_batch;

  // A batch that fails for want of room leaves the log empty.
  const std::int64_t pages = archive.connection().QueryInteger("PRAGMA page_count");
  // Only two pages of room, so the 5000-frame batch cannot be committed.
  archive.connection().Execute(("PRAGMA max_page_count = " + std::to_string(pages + 2)).c_str());
  ArchiveWriter large(archive, 5000);
  EXPECT_THROW(
      for (int n = 40001; n <= 45000; ++n) large.Add(Beacon(n), Stamp(n), Road::Live, "s:1");
      , ArchiveError);
  EXPECT_EQ(log_size(), 0u);
  archive.connection().Execute("PRAGMA max_page_count = 1000000");
  writer.Add(Beacon(45001), Stamp(45001), Road::Live, "s:1");
  // 30000 + 3 + 1: nothing of beacons 40001 to 45000 remains.
  EXPECT_EQ(ReceptionCount(archive), 30004);
}

TEST(ArchiveFaults, TwoProgramsWriteAtOnceAndNoReceptionIsLost) {
  ArchiveFolder folder;
  // Both start on a file that does not exist yet.
  const std::string path = folder / "a.sqlite";
  // Each writes 400 receptions in small batches; beacons 301 to 400 they both hear, at
  // other times.
  constexpr int kFrames = 400;
  // Each child opens the path on its own, so either one may be the one that creates the file.
  pid_t children[2];
  for (int child = 0; child < 2; ++child) {
    children[child] = fork();
    ASSERT_GE(children[child], 0);
    if (children[child] == 0) {
      int status = 0;
      try {
        Archive archive(path);
        ArchiveWriter writer(archive, 5);
        // Child 0 writes beacons 1 to 400 at times 2n, and child 1 writes beacons 301 to 700 at
        // times 2n + 1. That makes 800 receptions of 700 frames, with beacons 301 to 400 heard by
        // both.
        const int first = child * 300 + 1;
        for (int n = first; n < first + kFrames; ++n) {
          writer.Add(Beacon(n), Stamp(n * 2 + child), Road::Live, "s:" + std::to_string(child));
        }
        writer.Commit();
        // Status 3 means a count other than 400 and 4 means an ArchiveError. _exit ends the child
        // without unwinding the test, so the child never removes the copied folder.
        status = writer.committed().new_receptions == kFrames ? 0 : 3;
      } catch (const ArchiveError&) {
        status = 4;
      }
      _exit(status);
    }
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  Archive archive(path);
  EXPECT_EQ(ReceptionCount(archive), 2 * kFrames);
  // Beacons 1 to 700, each stored once although 100 of them came from both children.
  EXPECT_EQ(archive.GetSummary().frames, 700);
}

}  // namespace
}  // namespace orvante::archive
