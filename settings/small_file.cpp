#include "settings/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orvante::settings {
namespace {

std::string ErrorText(int error_number) {
  return std::strerror(error_number);
}

std::string TooLargeText(std::size_t max_bytes) {
  return "larger than " + std::to_string(max_bytes) + " bytes";
}

// True for a regular file of at most max_bytes; otherwise false with the reason.
bool IsSmallRegularFile(const struct stat& info, std::size_t max_bytes, std::string& error) {
  if (S_ISDIR(info.st_mode)) {
    error = ErrorText(EISDIR);
  } else if (!S_ISREG(info.st_mode)) {
    error = "not a regular file";
  } else if (static_cast<std::size_t>(info.st_size) > max_bytes) {
    error = TooLargeText(max_bytes);
  } else {
    return true;
  }
  return false;
}

}  // namespace

bool ReadSmallFile(const std::string& path, std::size_t max_bytes, std::string& content,
                   std::string& error) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    error = ErrorText(errno);
    return false;
  }
  if (!IsSmallRegularFile(info, max_bytes, error)) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = ErrorText(errno);
    return false;
  }
  bool read_all = fstat(fd, &info) == 0 ? IsSmallRegularFile(info, max_bytes, error)
                                        : (error = ErrorText(errno), false);
  if (read_all) {
    // Room for the size looked at and one byte more, which tells a file that grew since; a
    // file that grew is read on, until one byte more than allowed.
    content.resize(std::min(static_cast<std::size_t>(info.st_size), max_bytes) + 1);
    std::size_t size = 0;
    while (true) {
      if (size == content.size()) {
        if (size > max_bytes) break;
        content.resize(std::min(2 * size, max_bytes + 1));
      }
      const ssize_t got = read(fd, content.data() + size, content.size() - size);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        error = ErrorText(errno);
        read_all = false;
      }
      if (got <= 0) break;
      size += static_cast<std::size_t>(got);
    }
    content.resize(size);
    if (read_all && size > max_bytes) {
      error = TooLargeText(max_bytes);
      read_all = false;
    }
  }
  close(fd);
  return read_all;
}

}  // namespace orvante::settings
