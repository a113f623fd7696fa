#include "settings/station_lock.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_folder.h"

namespace orvante::settings {
namespace {

TEST(StationLock, OneProgramAtATimeIsTheStationOfAFolder) {
  test_support::TempFolder dir;
  const std::string data = dir / "data";
  const std::string elsewhere = dir / "archive";
  auto first = TakeStationLock({data, elsewhere});
  ASSERT_TRUE(first->held()) << first->refusal();
  EXPECT_EQ(first->refusal(), "");
  EXPECT_TRUE(std::filesystem::exists(data + "/" + kStationLockFileName));

  // Either folder is enough to refuse.
  for (const std::string& folder : {data, elsewhere}) {
    auto second = TakeStationLock({folder});
    EXPECT_FALSE(second->held());
    EXPECT_EQ(second->refusal().rfind(folder + " is the station folder of ", 0), 0u)
        << second->refusal();
    EXPECT_NE(second->refusal().find("(process " + std::to_string(getpid())), std::string::npos)
        << second->refusal();
  }
  // A folder where no lock file can be made refuses nobody.
  const std::string not_a_folder = dir / "file";
  std::ofstream(not_a_folder) << "x";
  EXPECT_TRUE(TakeStationLock({not_a_folder + "/sub"})->held());
  // A refused program holds none of the folders, so it blocks nobody.
  auto partly = TakeStationLock({dir / "third", data});
  EXPECT_FALSE(partly->held());
  first.reset();
  EXPECT_TRUE(TakeStationLock({dir / "third"})->held());
  EXPECT_TRUE(TakeStationLock({data, elsewhere})->held()) << "let go with its holder";
}

// A program killed while it held the lock leaves the file behind; the next one takes it over.
TEST(StationLock, TheLockOfAProgramThatIsGoneIsTakenOver) {
  test_support::TempFolder dir;
  const std::string data = dir / "data";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto lock = TakeStationLock({data});
    _exit(lock->held() ? 0 : 1);  // no destructor: the file stays
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(std::filesystem::exists(data + "/" + kStationLockFileName));
  auto lock = TakeStationLock({data});
  EXPECT_TRUE(lock->held()) << lock->refusal();
}

}  // namespace
}  // namespace orvante::settings
