// The outbox in the archive as the station uses it, beside the archive road's batches.
#include "sharing/archive_outbox.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "archive/tests/archive_fixture.h"
#include "station/archive_road.h"
#include "tests/support/temp_folder.h"

namespace orvante::station {
namespace {

using archive::Beacon;
using archive::Stamp;
using sharing::ArchiveOutbox;
using sharing::OutboxFrame;

// A frame the server took while an import had a batch open is on file at once: the
// program killed before the import's batch would have been committed finds it delivered
// after the restart (the import's frames up to that moment are kept with it).
TEST(ArchiveOutbox, DeliveryDuringAnImportSurvivesAKill) {
  test_support::TempFolder folder;
  const std::string path = folder / "a.sqlite";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ArchiveRoad road(path);
    road.WriteLive(Beacon(1), Stamp(1), "s:1", true);
    road.Settle();
    if (!road.problem().empty()) _exit(1);
    try {
      ArchiveOutbox outbox(path, [&road] { road.CommitBatch(); });
      for (int n = 2; n <= 4; ++n)
        road.AddImported(Beacon(n), Stamp(n), archive::Road::KissImport, "/c/a.kss");
      const std::vector<OutboxFrame> waiting = outbox.Oldest(1);
      if (waiting.size() != 1) _exit(1);
      outbox.Delivered(waiting[0].id);
      if (outbox.Unrecorded() != 0) _exit(1);
      road.AddImported(Beacon(5), Stamp(5), archive::Road::KissImport, "/c/a.kss");
    } catch (...) {
      _exit(1);
    }
    if (write(ready[1], "d", 1) != 1) _exit(1);
    for (;;)
      pause();
  }
  close(ready[1]);
  char done = 0;
  const bool told = read(ready[0], &done, 1) == 1;
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(told) << "the child failed before the kill";

  ArchiveOutbox outbox(path);
  EXPECT_EQ(outbox.WaitingCount(), 0u) << "the delivered frame would be sent again";
  EXPECT_TRUE(outbox.Oldest(10).empty());
  archive::Archive archive(path);
  EXPECT_EQ(archive.GetSummary().receptions, 4) << "the open batch's last frame is lost";
}

// While another program holds the archive's write lock beyond the busy timeout, a delivery
// cannot be written: the frame is then neither waiting nor sent again, and the delivery
// is written at the next turn after the lock is gone.
TEST(ArchiveOutbox, AnswerThatCannotBeWrittenYetIsKeptAndWrittenLater) {
  test_support::TempFolder folder;
  const std::string path = folder / "a.sqlite";
  {
    ArchiveRoad road(path);
    for (int n = 1; n <= 2; ++n)
      road.WriteLive(Beacon(n), Stamp(n), "s:1", true);
    road.Settle();
    ASSERT_EQ(road.problem(), "");
  }
  ArchiveOutbox outbox(path, {}, 50);
  const std::vector<OutboxFrame> waiting = outbox.Oldest(10);
  ASSERT_EQ(waiting.size(), 2u);

  archive::Archive other_program(path);
  other_program.connection().Execute("BEGIN IMMEDIATE");
  outbox.Delivered(waiting[0].id);
  outbox.Rejected(waiting[1].id, 400, "bad frame");
  EXPECT_EQ(outbox.Unrecorded(), 2u);
  EXPECT_NE(outbox.error().find("locked"), std::string::npos) << outbox.error();
  EXPECT_TRUE(outbox.Oldest(10).empty());
  EXPECT_EQ(outbox.WaitingCount(), 0u);
  EXPECT_EQ(outbox.RejectedCount(), 1u);

  other_program.connection().Execute("COMMIT");
  EXPECT_TRUE(outbox.Oldest(10).empty());
  EXPECT_EQ(outbox.Unrecorded(), 0u);
  archive::Outbox restarted(path);
  EXPECT_EQ(restarted.WaitingCount(), 0);
  EXPECT_EQ(restarted.RejectedCount(), 1);
}

// A delivery still unwritten when the program ends is tried once more, waiting for the
// lock as long as the archive usually does: a lock let go meanwhile keeps the frame from
// being sent again at the next start.
TEST(ArchiveOutbox, AnUnwrittenDeliveryIsTriedOnceMoreAtExit) {
  test_support::TempFolder folder;
  const std::string path = folder / "a.sqlite";
  {
    ArchiveRoad road(path);
    road.WriteLive(Beacon(1), Stamp(1), "s:1", true);
  }
  archive::Archive other_program(path);
  std::thread release;
  {
    ArchiveOutbox outbox(path, {}, 50);
    const std::vector<OutboxFrame> waiting = outbox.Oldest(10);
    ASSERT_EQ(waiting.size(), 1u);
    other_program.connection().Execute("BEGIN IMMEDIATE");
    outbox.Delivered(waiting[0].id);
    ASSERT_EQ(outbox.Unrecorded(), 1u);
    release = std::thread([&other_program] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      other_program.connection().Execute("COMMIT");
    });
  }
  release.join();
  EXPECT_EQ(archive::Outbox(path).WaitingCount(), 0) << "sent again at the next start";
}

}  // namespace
}  // namespace orvante::station
