/*
 * Provides a positional read that loops until the requested byte count is filled, and a stable
 * path sort that folds only the ASCII capital letters.
 */
#include "intake/file_access.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orvante::intake {

bool ReadAt(int fd, char* bytes, std::size_t size, std::uint64_t offset, std::string& error) {
  while (size > 0) {
    // pread leaves the descriptor's file offset as it was and reads from the offset given.
    const ssize_t got = pread(fd, bytes, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    // A result of 0 means the file ended before all size bytes were read.
    if (got <= 0) {
      error = got < 0 ? std::strerror(errno) : "the file became shorter while it was read";
      return false;
    }
    bytes += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

namespace {

char FoldCase(char c) {
  // Only A to Z are folded, so "B" and "b" compare equal and stable_sort keeps their input order;
  // every other byte compares as it is.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

void SortPathsIgnoringCase(std::vector<std::string>& paths) {
  std::stable_sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return FoldCase(x) < FoldCase(y); });
  });
}

}  // namespace orvante::intake
