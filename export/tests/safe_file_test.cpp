#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>

#include "export/safe_file.h"
#include "tests/support/temp_folder.h"

namespace orvante::exports {
namespace {

using test_support::ReadFile;
using test_support::TempFolder;
using test_support::WriteFile;

std::size_t EntriesIn(const std::filesystem::path& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
    ++n;
  return n;
}

// Makes folder refuse new files, also for root (through the immutable flag). False when
// this system allows neither.
bool MakeUnwritable(const std::filesystem::path& folder) {
  chmod(folder.c_str(), 0555);
  const std::string probe = (folder / "probe").string();
  if (const int fd = open(probe.c_str(), O_CREAT | O_WRONLY, 0644); fd >= 0) {
    close(fd);
    unlink(probe.c_str());
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    const bool immutable = dir >= 0 && ioctl(dir, FS_IOC_GETFLAGS, &flags) == 0 &&
                           (flags |= FS_IMMUTABLE_FL, ioctl(dir, FS_IOC_SETFLAGS, &flags) == 0);
    if (dir >= 0) close(dir);
    return immutable;
  }
  return true;
}

void MakeWritable(const std::filesystem::path& folder) {
  if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
    int flags = 0;
    if (ioctl(dir, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL) != 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ioctl(dir, FS_IOC_SETFLAGS, &flags);
    }
    close(dir);
  }
  chmod(folder.c_str(), 0755);
}

TEST(SafeFileTest, ReplacesAnEarlierFileAndLeavesNoTemporaryFile) {
  TempFolder folder;
  const std::string path = folder / "x.csv";
  WriteFile(path, "earlier, longer content\r\n");
  EXPECT_EQ(WriteFileSafely(path, "new\r\n"), "");
  EXPECT_EQ(ReadFile(path), "new\r\n");
  EXPECT_EQ(EntriesIn(folder.path()), 1u);
}

TEST(SafeFileTest, NewFileGetsTheUsualPermissionsAndAnEarlierFileKeepsItsOwn) {
  TempFolder folder;
  const mode_t mask = umask(022);
  const std::string fresh = folder / "fresh.csv";
  const std::string earlier = folder / "earlier.csv";
  WriteFile(earlier, "a");
  chmod(earlier.c_str(), 0640);
  EXPECT_EQ(WriteFileSafely(fresh, "b"), "");
  EXPECT_EQ(WriteFileSafely(earlier, "c"), "");
  umask(mask);
  struct stat info {};
  stat(fresh.c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  stat(earlier.c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(SafeFileTest, UnwritableFolderKeepsTheEarlierFileAndTellsWhy) {
  TempFolder folder;
  const std::string path = folder / "x.csv";
  WriteFile(path, "earlier\r\n");
  if (!MakeUnwritable(folder.path())) GTEST_SKIP() << "cannot make a folder unwritable here";
  const std::string error = WriteFileSafely(path, "new\r\n");
  MakeWritable(folder.path());
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ReadFile(path), "earlier\r\n");
  EXPECT_EQ(EntriesIn(folder.path()), 1u);
  EXPECT_EQ(WrittenStatus(path, error), path + " could not be written: " + error);
}

TEST(SafeFileTest, FailedWriteKeepsTheEarlierFileAndRemovesTheTemporaryOne) {
  TempFolder folder;
  const std::string path = folder / "x.csv";
  WriteFile(path, "earlier\r\n");
  // A file size limit makes the write itself fail half-way (EFBIG).
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  small.rlim_cur = 100;
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  SafeFile file(path);
  file.Write(std::string(60, 'a'));
  file.Write(std::string(60, 'b'));
  const bool committed = file.Commit();
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(committed);
  EXPECT_EQ(file.error(), "File too large");
  EXPECT_EQ(ReadFile(path), "earlier\r\n");
  EXPECT_EQ(EntriesIn(folder.path()), 1u);
}

TEST(SafeFileTest, MissingFolderIsReportedWithItsReason) {
  TempFolder folder;
  const std::string path = folder / "no such folder/x.csv";
  const std::string error = WriteFileSafely(path, "new\r\n");
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_EQ(WrittenStatus(path, error), path + " could not be written: No such file or directory");
  EXPECT_EQ(WrittenStatus(path, ""), path + " has been written");
}

TEST(SafeFileTest, AFolderInTheWayIsNotReplaced) {
  TempFolder folder;
  const std::string path = folder / "x.csv";
  std::filesystem::create_directory(path);
  EXPECT_FALSE(WriteFileSafely(path, "new\r\n").empty());
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_EQ(EntriesIn(folder.path()), 1u);
}

}  // namespace
}  // namespace orvante::exports
