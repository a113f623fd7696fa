#include "export/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "export/output_names.h"

namespace orvante::exports {
namespace {

// Mode of a newly created file, as open() would give it: 0666 less the process's umask.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

SafeFile::SafeFile(std::string path) : path_(std::move(path)) {
  const std::string_view base = BaseName(path_);
  const std::string folder = path_.substr(0, path_.size() - base.size());
  // The leading "." hides the half-written file from casual listings.
  std::string pattern = folder + "." + std::string(base) + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = mkstemp(name.data());
  if (fd_ < 0) {
    Fail(errno);
    return;
  }
  temp_path_ = name.data();
  struct stat existing {};
  // An existing file keeps its permissions; a new one gets the usual ones.
  const mode_t mode =
      stat(path_.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : NewFileMode();
  if (fchmod(fd_, mode) != 0) Fail(errno);
}

SafeFile::~SafeFile() {
  if (!committed_) Discard();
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
  while (!bytes.empty()) {
    const ssize_t written = write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

bool SafeFile::Commit() {
  if (ok() && close(fd_) != 0) Fail(errno);
  fd_ = -1;
  if (ok() && std::rename(temp_path_.c_str(), path_.c_str()) != 0) Fail(errno);
  if (!ok()) {
    Discard();
    return false;
  }
  committed_ = true;
  return true;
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
