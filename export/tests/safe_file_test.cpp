/*
 * Tests SafeFile and WriteFileSafely against real files in a TempFolder. The cases cover replacing
 * a regular file, keeping its permissions and owner, following symbolic links, writing devices and
 * FIFOs in place, and refusing a folder. Failures are forced with an unwritable folder, a file
 * size limit and a FIFO whose reader leaves. Each test checks the error text, that the earlier
 * content survives, and, through EntriesIn, that no temporary file remains.
 */
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/sysmacros.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "export/safe_file.h"
#include "tests/support/temp_folder.h"

namespace orvante::exports {
namespace {

using test_support::ReadFile;
using test_support::TempFolder;
using test_support::WriteFile;

// Counts a folder's entries. The tests use it to see that no temporary file is left beside the
// target.
std::size_t EntriesIn(const std::filesystem::path& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
    ++n;
  return n;
}

// Makes folder refuse new files, also for root (through the immutable flag). False when
// this system allows neither.
bool MakeUnwritable(const std::filesystem::path& folder) {
  // Mode 0555 is enough for an ordinary user, but root is not held back by it, which the probe
  // file shows.
  chmod(folder.c_str(), 0555);
  const std::string probe = (folder / "probe").string();
  // If the probe can be created, the mode was not obeyed, so the probe is removed and the
  // immutable flag is tried on the folder instead.
  if (const int fd = open(probe.c_str(), O_CREAT | O_WRONLY, 0644); fd >= 0) {
    close(fd);
    unlink(probe.c_str());
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    // The comma operator sets the flag only after GETFLAGS succeeded, so immutable is true only
    // when both ioctl calls succeed.
    const bool immutable = dir >= 0 && ioctl(dir, FS_IOC_GETFLAGS, &flags) == 0 &&
                           (flags |= FS_IMMUTABLE_FL, ioctl(dir, FS_IOC_SETFLAGS, &flags) == 0);
    if (dir >= 0) close(dir);
    return immutable;
  }
  // The probe could not be created, so the mode alone refuses new files.
  return true;
}

// Undoes MakeUnwritable by clearing the immutable flag if it is set and giving mode 0755, so the
// folder can be read and TempFolder can remove it.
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
  // The earlier content is longer than the new one, so a leftover tail would show in the read
  // below.
  WriteFile(path, "earlier, longer content\r\n");
  EXPECT_EQ(WriteFileSafely(path, "new\r\n"), "");
  EXPECT_EQ(ReadFile(path), "new\r\n");
  EXPECT_EQ(EntriesIn(folder.path()), 1u);
}

TEST(SafeFileTest, NewFileGetsTheUsualPermissionsAndAnEarlierFileKeepsItsOwn) {
  TempFolder folder;
  // With umask 022 a new file gets 0644, the mode expected for fresh.csv. The old mask is put back
  // before the checks.
  const mode_t mask = umask(022);
  const std::string fresh = folder / "fresh.csv";
  const std::string earlier = folder / "earlier.csv";
  WriteFile(earlier, "a");
  chmod(earlier.c_str(), 0640);
  // Root replacing another user's file gives the new one back to that user.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(earlier.c_str(), 65534, 65534), 0);
  }
  EXPECT_EQ(WriteFileSafely(fresh, "b"), "");
  EXPECT_EQ(WriteFileSafely(earlier, "c"), "");
  umask(mask);
  struct stat info {};
  stat(fresh.c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  stat(earlier.c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  if (root) {
    EXPECT_EQ(info.st_uid, 65534u);
  }
}

TEST(SafeFileTest, ALinkKeepsPointingAtTheFileItNamesWhichIsReplaced) {
  struct Case {
    const char* name;
    const char* link_text;  // "@" stands for the folder's absolute path
    const char* file;       // the file the link leads to, relative to the folder
    bool file_exists;
  };
  // Each case uses a fresh folder with data/, a middle.csv link to data/real.csv, and x.csv as the
  // link under test.
  const Case cases[] = {
      {"relative", "data/real.csv", "data/real.csv", true},
      {"absolute", "@/data/real.csv", "data/real.csv", true},
      {"link to a link", "middle.csv", "data/real.csv", true},
      {"dangling", "data/new.csv", "data/new.csv", false},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "data");
    if (c.file_exists) WriteFile(folder / c.file, "earlier\r\n");
    std::filesystem::create_symlink("data/real.csv", folder / "middle.csv");
    std::string link_text = c.link_text;
    // "@" becomes the folder's absolute path, which gives an absolute link.
    if (link_text.front() == '@') link_text.replace(0, 1, folder.path().string());
    const std::string link = folder / "x.csv";
    std::filesystem::create_symlink(link_text, link);

    EXPECT_EQ(WriteFileSafely(link, "new\r\n"), "") << c.name;
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.name;
    // The link text must be unchanged, which shows the link itself was not replaced.
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), link_text) << c.name;
    EXPECT_EQ(ReadFile(folder / c.file), "new\r\n") << c.name;
    // data must hold only the target file, so no temporary file is left where the target lives.
    EXPECT_EQ(EntriesIn(folder / "data"), 1u) << c.name << ": a temporary file is left";
  }
}

TEST(SafeFileTest, ADeviceIsWrittenInPlaceAndNotReplaced) {
  TempFolder folder;
  const std::string null_device = folder / "null";
  const std::string full_device = folder / "full";
  // mknod of a device usually needs privilege, so the test is skipped where it fails.
  if (mknod(null_device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
      mknod(full_device.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
    GTEST_SKIP() << "mknod is not permitted here: " << std::strerror(errno);
  }
  EXPECT_EQ(WriteFileSafely(null_device, "new\r\n"), "");
  // A write that fails on the device itself is told.
  EXPECT_EQ(WriteFileSafely(full_device, "new\r\n"), "No space left on device");
  for (const std::string& device : {null_device, full_device}) {
    struct stat info {};
    ASSERT_EQ(lstat(device.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << device << " was replaced";
  }
  // Only the two device nodes remain, and no temporary file was made.
  EXPECT_EQ(EntriesIn(folder.path()), 2u);
}

TEST(SafeFileTest, AFifoIsWrittenToItsReader) {
  TempFolder folder;
  const std::string fifo = folder / "x.csv";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // Opening a FIFO for writing blocks until a reader opens it, so the reader runs on its own
  // thread.
  std::thread reader([&] { received = ReadFile(fifo); });
  const std::string content(100000, 'x');
  EXPECT_EQ(WriteFileSafely(fifo, content), "");
  reader.join();
  EXPECT_EQ(received, content);
  struct stat info {};
  ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(EntriesIn(folder.path()), 1u);
}

TEST(SafeFileTest, UnwritableFolderKeepsTheEarlierFileAndTellsWhy) {
  TempFolder folder;
  const std::string path = folder / "x.csv";
  WriteFile(path, "earlier\r\n");
  if (!MakeUnwritable(folder.path())) GTEST_SKIP() << "cannot make a folder unwritable here";
  const std::string error = WriteFileSafely(path, "new\r\n");
  // The folder is made writable again before the checks, so it can be read and removed even when a
  // check fails.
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
  // 100 bytes: the first 60-byte write fits, and the second crosses the limit at byte 100.
  small.rlim_cur = 100;
  // With SIGXFSZ ignored, going over RLIMIT_FSIZE gives an EFBIG error instead of ending the
  // process.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  SafeFile file(path);
  file.Write(std::string(60, 'a'));
  file.Write(std::string(60, 'b'));
  const bool committed = file.Commit();
  // The limit and handler are restored before the checks, so later writes in the process are not
  // limited.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(committed);
  // Commit reports the kept failure as its system text.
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

TEST(SafeFileTest, AFifoWhoseReaderLeavesFailsTheWriteAndTheProgramGoesOn) {
  TempFolder folder;
  const std::string fifo = folder / "x.csv";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The reader opens the FIFO and closes it at once, so the writer loses its reader partway
  // through.
  std::thread reader([&] { close(open(fifo.c_str(), O_RDONLY)); });
  // More than a pipe holds, so that the write meets the closed end.
  const std::string error = WriteFileSafely(fifo, std::string(4 << 20, 'x'));
  reader.join();
  EXPECT_EQ(error, "Broken pipe");
  // Reaching this point shows SIGPIPE did not end the process, and none is left pending either.
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST(SafeFileTest, AFolderInTheWayIsNotReplaced) {
  TempFolder folder;
  const std::string path = folder / "x.csv";
  std::filesystem::create_directory(path);
  // The error is the text of EISDIR, the folder stays, and nothing else appears beside it.
  EXPECT_EQ(WriteFileSafely(path, "new\r\n"), "Is a directory");
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_EQ(EntriesIn(folder.path()), 1u);
}

}  // namespace
}  // namespace orvante::exports
