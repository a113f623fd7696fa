#include "export/safe_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "export/output_names.h"

namespace orvante::exports {
namespace {

// As many links as the system itself follows in one path before it gives ELOOP.
constexpr int kMaxLinks = 40;

// Mode of a newly created file, as open() would give it: 0666 less the process's umask.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// The folder part of path with its trailing "/", empty when path names no folder.
std::string FolderOf(const std::string& path) {
  return path.substr(0, path.size() - BaseName(path).size());
}

// path with the symbolic links of its last part followed, as far as they lead; a relative
// link is read from the link's own folder.
std::string FollowLinks(std::string path) {
  std::vector<char> text(4096);
  for (int links = 0; links < kMaxLinks; ++links) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    const ssize_t length = readlink(path.c_str(), text.data(), text.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= text.size()) break;
    const std::string target(text.data(), static_cast<std::size_t>(length));
    path = target.front() == '/' ? target : FolderOf(path) + target;
  }
  return path;
}

// Flushes a folder's entries to disk, so that a rename in it survives a power cut. Gives
// the error number, 0 on success or where folders cannot be flushed.
int FlushFolder(const std::string& folder) {
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  close(fd);
  return error;
}

}  // namespace

SafeFile::SafeFile(std::string path) : path_(std::move(path)) {
  struct stat existing {};
  if (stat(path_.c_str(), &existing) != 0) {
    // Nothing there yet, or a link to a file still to be made.
    if (errno != ENOENT) {
      Fail(errno);
      return;
    }
    target_ = FollowLinks(path_);
    OpenTemporary(NewFileMode(), static_cast<uid_t>(-1), static_cast<gid_t>(-1));
    return;
  }
  if (S_ISDIR(existing.st_mode)) {
    Fail(EISDIR);
    return;
  }
  if (!S_ISREG(existing.st_mode)) {
    OpenDirectly();
    return;
  }
  target_ = FollowLinks(path_);
  struct stat target {};
  // A link that does not name its file by a path (a descriptor under /proc of a deleted
  // file) leaves nothing to rename over: the file is written where it is.
  if (lstat(target_.c_str(), &target) != 0 || !S_ISREG(target.st_mode) ||
      target.st_dev != existing.st_dev || target.st_ino != existing.st_ino) {
    OpenDirectly();
    return;
  }
  // An existing file keeps its permissions and, where the system allows, its owner.
  OpenTemporary(existing.st_mode & 07777, existing.st_uid, existing.st_gid);
}

SafeFile::~SafeFile() {
  if (!committed_) Discard();
}

void SafeFile::OpenDirectly() {
  direct_ = true;
  fd_ = open(path_.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) Fail(errno);
}

void SafeFile::OpenTemporary(mode_t mode, uid_t owner, gid_t group) {
  const std::string_view base = BaseName(target_);
  // The leading "." hides the half-written file from casual listings.
  std::string pattern = FolderOf(target_) + "." + std::string(base) + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) {
    Fail(errno);
    return;
  }
  temp_path_ = name.data();
  // Only root may give a file away; for anyone else the new file stays their own.
  [[maybe_unused]] const int ignored = fchown(fd_, owner, group);
  if (fchmod(fd_, mode) != 0) Fail(errno);
}

void SafeFile::Fail(int error_number) {
  if (error_.empty()) error_ = std::strerror(error_number);
}

void SafeFile::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_path_.empty()) unlink(temp_path_.c_str());
  temp_path_.clear();
}

void SafeFile::Write(std::string_view bytes) {
  if (!ok()) return;
  // A FIFO whose reader has gone must fail the write (EPIPE), not end the program: SIGPIPE
  // is held back while writing and a signal the write raised is taken away again.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t old_mask;
  if (direct_) pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
  int error = 0;
  while (!bytes.empty()) {
    const ssize_t written = write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      error = errno;
      Fail(error);
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  if (!direct_) return;
  if (error == EPIPE) {
    const timespec no_wait{};
    sigtimedwait(&pipe_signal, nullptr, &no_wait);
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
}

bool SafeFile::Commit() {
  if (ok() && !direct_ && fsync(fd_) != 0) Fail(errno);
  if (fd_ >= 0 && close(fd_) != 0) Fail(errno);
  fd_ = -1;
  if (ok() && !direct_ && std::rename(temp_path_.c_str(), target_.c_str()) != 0) Fail(errno);
  if (!ok()) {
    Discard();
    return false;
  }
  temp_path_.clear();
  committed_ = true;
  if (!direct_) {
    if (const int error = FlushFolder(FolderOf(target_)); error != 0) Fail(error);
  }
  return ok();
}

std::string WriteFileSafely(const std::string& path, std::string_view content) {
  SafeFile file(path);
  file.Write(content);
  file.Commit();
  return file.error();
}

std::string WrittenStatus(const std::string& path, const std::string& error) {
  if (error.empty()) return path + " has been written";
  return path + " could not be written: " + error;
}

}  // namespace orvante::exports
