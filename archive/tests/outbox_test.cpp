/*
 * Tests the outbox, the queue of receptions marked for sending, which ArchiveWriter fills as it
 * commits and which Outbox reads and changes through its own connection to the same file. They
 * check which receptions enter and when, that delivered entries leave while rejected ones keep
 * their status and answer until retried, and that an archive of the first version gains an empty
 * outbox. They also check that outbox changes stay apart from transactions on the archive's
 * connection, and that a killed writer leaves only committed entries.
 */
#include "archive/outbox.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "archive/schema.h"
#include "archive/tests/archive_fixture.h"

namespace orvante::archive {
namespace {

// Receive times of up to 100 waiting entries, in the order Oldest returns them.
std::vector<std::string> WaitingTimes(Outbox& outbox) {
  std::vector<std::string> times;
  for (const OutboxEntry& entry : outbox.Oldest(100))
    times.push_back(entry.rx_time);
  return times;
}

TEST(Outbox, OnlyNewReceptionsMarkedForItEnterAndOnlyWhenCommitted) {
  ArchiveFolder folder;
  Archive archive(folder / "a.sqlite");
  Outbox outbox(folder / "a.sqlite");
  ArchiveWriter writer(archive, 100);
  writer.Add(Beacon(1), Stamp(1), Road::Live, "s:1", true);
  // Not marked for the outbox, so it never enters.
  writer.Add(Beacon(2), Stamp(2), Road::KissImport, "/c/a.kss");
  writer.Add(Beacon(1), Stamp(1), Road::KissImport, "/c/a.kss", true);  // the same reception
  writer.Add(Beacon(3), Stamp(3), Road::Live, "s:1", true);
  writer.Add(Beacon(1), Stamp(4), Road::Live, "s:1", true);  // the same frame heard again
  EXPECT_EQ(outbox.WaitingCount(), 0) << "visible before its reception is committed";
  writer.Commit();
  EXPECT_EQ(outbox.WaitingCount(), 3);
  // Of the five adds, the unmarked import and the repeat of Stamp(1) add nothing; beacon 1 heard
  // again at Stamp(4) is a new reception and enters.
  EXPECT_EQ(WaitingTimes(outbox), (std::vector<std::string>{Stamp(1), Stamp(3), Stamp(4)}));
  const std::vector<OutboxEntry> oldest = outbox.Oldest(1);
  ASSERT_EQ(oldest.size(), 1u);
  const auto beacon = Beacon(1);
  EXPECT_TRUE(
      std::equal(oldest[0].octets.begin(), oldest[0].octets.end(), beacon.begin(), beacon.end()));
}

TEST(Outbox, DeliveredEntriesLeaveAndRejectedOnesStayWithTheAnswer) {
  ArchiveFolder folder;
  {
    Archive archive(folder / "a.sqlite");
    ArchiveWriter writer(archive, 100);
    for (int n = 1; n <= 4; ++n)
      writer.Add(Beacon(n), Stamp(n), Road::Live, "s:1", true);
    writer.Commit();
    Outbox outbox(folder / "a.sqlite");
    const std::vector<OutboxEntry> oldest = outbox.Oldest(2);
    ASSERT_EQ(oldest.size(), 2u);
    // The second entry is delivered, the first rejected with a status and the answer text; both
    // leave the waiting list.
    outbox.Delivered(oldest[1].id);
    outbox.Rejected(oldest[0].id, 400, "frame: not hex");
    EXPECT_EQ(WaitingTimes(outbox), (std::vector<std::string>{Stamp(3), Stamp(4)}));
  }
  // What a restart of the program finds.
  Archive archive(folder / "a.sqlite");
  Outbox outbox(folder / "a.sqlite");
  EXPECT_EQ(outbox.WaitingCount(), 2);
  EXPECT_EQ(outbox.RejectedCount(), 1);
  const std::vector<RejectedEntry> rejected = outbox.Rejections(10);
  ASSERT_EQ(rejected.size(), 1u);
  EXPECT_EQ(rejected[0].rx_time, Stamp(1));
  EXPECT_EQ(rejected[0].status, 400);
  EXPECT_EQ(rejected[0].answer, "frame: not hex");
  EXPECT_EQ(archive.GetSummary().receptions, 4) << "the receptions themselves stay";

  // Asked to, the rejected frame waits again, first by age.
  outbox.RetryRejected();
  EXPECT_EQ(outbox.RejectedCount(), 0);
  // Stamp(1) comes back ahead of the others, ordered by receive time rather than by when it was
  // retried.
  EXPECT_EQ(WaitingTimes(outbox), (std::vector<std::string>{Stamp(1), Stamp(3), Stamp(4)}));
}

TEST(Outbox, ArchiveOfTheFirstVersionGainsAnEmptyOutbox) {
  ArchiveFolder folder;
  const std::string path = folder / "old.sqlite";
  {
    Connection old(path, true);
    // Only the first schema step runs, with one frame, source and reception put in by hand; the
    // outbox table comes from the steps Archive applies on open.
    old.Execute(SchemaSteps()[0].sql);
    old.Execute(
        ("PRAGMA user_version = 1; PRAGMA application_id = " + std::to_string(kApplicationId))
            .c_str());
    old.Execute(
        "INSERT INTO frames VALUES (1, 7, x'00', 0); INSERT INTO sources VALUES (1, 1, 's:1');"
        "INSERT INTO receptions VALUES ('2022-02-18 10:00:00.000', 1, 1, 0)");
  }
  Archive archive(path);
  EXPECT_EQ(archive.connection().QueryInteger("PRAGMA user_version"), CurrentSchemaVersion());
  EXPECT_EQ(archive.GetSummary().receptions, 1);
  Outbox outbox(path);
  // The reception from version 1 does not enter the outbox.
  EXPECT_EQ(outbox.WaitingCount(), 0);
  ArchiveWriter writer(archive, 1);
  writer.Add(Beacon(1), Stamp(1), Road::Live, "s:1", true);
  // With a batch size of 1 the Add commits at once, so the entry is waiting with no call to
  // Commit.
  EXPECT_EQ(outbox.WaitingCount(), 1);
}

// The outbox's changes are transactions of their own on their own connection: one made
// while the archive's writer has a batch open waits for that batch instead of joining it,
// and one made while the archive's connection reads is on file before that read ends.
TEST(Outbox, ChangesStandApartFromTransactionsOnTheArchivesConnection) {
  ArchiveFolder folder;
  const std::string path = folder / "a.sqlite";
  Archive archive(path);
  ArchiveWriter writer(archive, 100);
  writer.Add(Beacon(1), Stamp(1), Road::Live, "s:1", true);
  writer.Add(Beacon(2), Stamp(2), Road::Live, "s:1", true);
  writer.Commit();
  Outbox outbox(path, 50);
  const std::vector<OutboxEntry> oldest = outbox.Oldest(2);
  ASSERT_EQ(oldest.size(), 2u);

  // This Add leaves a write transaction open on the archive's connection until Commit.
  writer.Add(Beacon(3), Stamp(3), Road::KissImport, "/c/a.kss");  // an import's open batch
  try {
    outbox.Delivered(oldest[0].id);
    ADD_FAILURE() << "the change joined or ignored the open batch";
  } catch (const ArchiveError& error) {
    EXPECT_EQ(error.kind(), ErrorKind::Locked) << error.what();
  }
  writer.Commit();
  outbox.Delivered(oldest[0].id);

  // A read transaction on the archive's connection; its count of 1 is taken before the Delivered
  // below.
  archive.connection().Execute("BEGIN");
  EXPECT_EQ(archive.connection().QueryInteger("SELECT count(*) FROM outbox"), 1);
  outbox.Delivered(oldest[1].id);
  // A fresh Outbox sees the deletion while that read is still open, so Delivered committed on its
  // own.
  EXPECT_EQ(Outbox(path).WaitingCount(), 0) << "another program sees the change at once";
  archive.connection().Execute("ROLLBACK");
  EXPECT_EQ(Outbox(path).WaitingCount(), 0);
  // Beacons 1 and 2 and the import's beacon 3 make three.
  EXPECT_EQ(archive.GetSummary().receptions, 3);
}

// A child process writes one live reception for the outbox and is killed with SIGKILL
// before anything sends it: a committed reception is waiting afterwards; one whose
// transaction was still open is gone together with its outbox entry.
TEST(Outbox, SurvivesAKillBetweenReceptionAndDelivery) {
  ArchiveFolder folder;
  const std::string path = folder / "a.sqlite";
  for (const bool committed : {true, false}) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        Archive archive(path);
        // Batch size 1 commits the reception inside Add; 100 leaves it in an open transaction when
        // the child is killed.
        ArchiveWriter writer(archive, committed ? 1 : 100);
        writer.Add(Beacon(committed ? 1 : 2), Stamp(committed ? 1 : 2), Road::Live, "s:1", true);
        // The byte on the pipe tells the parent that Add has returned; the child then waits until
        // it is killed.
        if (write(ready[1], "w", 1) != 1) _exit(1);
        for (;;)
          pause();
      } catch (...) {
        _exit(1);
      }
    }
    // With its own write end closed, the parent's read returns 0 and the assert fails if the child
    // exits without writing.
    close(ready[1]);
    char written = 0;
    ASSERT_EQ(read(ready[0], &written, 1), 1);
    close(ready[0]);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    Archive archive(path);
    Outbox outbox(path);
    // Both rounds expect only Stamp(1): on the second, the uncommitted beacon 2 and its entry are
    // gone, leaving the first round's entry.
    EXPECT_EQ(WaitingTimes(outbox), std::vector<std::string>{Stamp(1)}) << committed;
    EXPECT_EQ(archive.GetSummary().receptions, 1) << committed;
  }
}

}  // namespace
}  // namespace orvante::archive
