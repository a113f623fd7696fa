#include "intake/satnogs_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "intake/capture_file.h"
#include "intake/file_access.h"
#include "intake/received_text.h"

namespace orvante::intake {

SatnogsFile::~SatnogsFile() {
  if (fd_ >= 0) close(fd_);
}

bool SatnogsFile::Open(const std::string& path, std::string& error) {
  if (!IsRegularFile(path, error)) return false;
  errno = 0;
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd_ < 0 || fstat(fd_, &info) != 0) {
    error = std::strerror(errno);
    return false;
  }
  size_ = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool SatnogsFile::ReadAt(char* bytes, std::size_t size, std::uint64_t offset) {
  return intake::ReadAt(fd_, bytes, size, offset, error_);
}

bool SatnogsFile::FindLineEnds() {
  // The text is split at CR LF, or at LF when it holds no CR LF pair at all.
  eol_ = "\n";
  std::string block(block_size_, '\0');
  char previous = '\0';
  for (std::uint64_t offset = 0; offset < size_;) {
    const auto length =
        static_cast<std::size_t>(std::min<std::uint64_t>(block_size_, size_ - offset));
    if (!ReadAt(block.data(), length, offset)) return false;
    const std::string_view read(block.data(), length);
    if ((previous == '\r' && read.front() == '\n') || read.find("\r\n") != read.npos) {
      eol_ = "\r\n";
      return true;
    }
    previous = read.back();
    offset += length;
    if (idle_) idle_();
  }
  return true;
}

bool SatnogsFile::RemoveRepeatedLines(const LineProgress& progress) {
  if (counted_) return error_.empty();
  counted_ = true;
  if (fd_ < 0) {
    error_ = "the file is not open";
    return false;
  }
  if (!FindLineEnds()) return false;
  if (size_ == 0) return true;

  const bool crlf = eol_.size() == 2;
  // A line is compared with the one before it; line 0 takes no part.
  std::string previous;
  int line = 0;
  int kept = 0;
  const auto finish_line = [&](std::string_view text) {
    if (line == 1) {
      previous.assign(text);
      kept = 1;
    } else if (line >= 2) {
      if (text != previous) {
        ++kept;
        previous.assign(text);
      }
      if (progress) progress(line);
    }
    ++line;
  };

  // data holds the bytes from the start of the line not yet ended on.
  std::string data;
  std::size_t searched = 0;
  for (std::uint64_t offset = 0; offset < size_; idle_ ? idle_() : void()) {
    const auto length =
        static_cast<std::size_t>(std::min<std::uint64_t>(block_size_, size_ - offset));
    const std::size_t old = data.size();
    data.resize(old + length);
    if (!ReadAt(data.data() + old, length, offset)) return false;
    offset += length;
    std::size_t line_start = 0;
    for (;;) {
      std::size_t at = std::string::npos;
      if (crlf) {
        at = std::string_view(data).find("\r\n", searched);
      } else if (searched < data.size()) {
        const void* found = std::memchr(data.data() + searched, '\n', data.size() - searched);
        if (found != nullptr)
          at = static_cast<std::size_t>(static_cast<const char*>(found) - data.data());
      }
      if (at == std::string::npos) break;
      finish_line(std::string_view(data).substr(line_start, at - line_start));
      line_start = searched = at + eol_.size();
    }
    data.erase(0, line_start);
    // A CR at the end may begin a CR LF pair with the next block's first byte.
    searched = crlf && !data.empty() ? data.size() - 1 : data.size();
  }
  finish_line(data);
  last_line_ = line - 1;
  kept_ = last_line_ < 1 ? last_line_ : kept;
  return true;
}

bool SatnogsFile::LineAbove(std::string_view& line) {
  const bool crlf = eol_.size() == 2;
  for (;;) {
    const auto limit = static_cast<std::size_t>(end_ - window_start_);
    const char* base = window_.data();
    std::size_t search_end = limit;
    bool need_more = false;
    std::optional<std::size_t> eol;
    while (search_end > 0 && !eol) {
      const void* found = memrchr(base, '\n', search_end);
      if (found == nullptr) break;
      const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - base);
      if (!crlf) {
        eol = at;
      } else if (at > 0) {
        if (base[at - 1] == '\r') eol = at - 1;
        search_end = at;
      } else {
        // The byte before it is not read yet.
        need_more = window_start_ > 0;
        break;
      }
    }
    if (eol) {
      const std::size_t start = *eol + eol_.size();
      line = std::string_view(base + start, limit - start);
      end_ = window_start_ + *eol;
      return true;
    }
    if (window_start_ == 0 && !need_more) {
      line = std::string_view(base, limit);
      end_ = 0;
      return true;
    }
    if (idle_) idle_();
    // Read further up: at least as much as is held, so that a long line costs linear time.
    const auto more = static_cast<std::size_t>(
        std::min<std::uint64_t>(window_start_, std::max(block_size_, limit)));
    std::string window(more + limit, '\0');
    if (!ReadAt(window.data(), more, window_start_ - more)) return false;
    std::memcpy(window.data() + more, base, limit);
    window_.swap(window);
    window_start_ -= more;
  }
}

std::optional<SatnogsFrame> SatnogsFile::Next() {
  if (!counted_) RemoveRepeatedLines();
  if (!error_.empty()) return std::nullopt;
  std::string_view above;
  if (!started_) {
    started_ = true;
    line_ = last_line_;
    number_ = kept_;
    window_.clear();
    window_start_ = end_ = size_;
    if (line_ < 1 || !LineAbove(above)) return std::nullopt;
    line_text_.assign(above);
  }
  while (line_ >= 1 && number_ >= 1) {
    // A line is kept unless it repeats the line above it; line 1 always is.
    bool kept = true;
    if (line_ >= 2) {
      if (!LineAbove(above)) return std::nullopt;
      kept = above != line_text_;
    }
    const int number = number_;
    // The last kept line is imported only when it holds something: a file that ends with
    // its line end has an empty line there.
    const bool import = kept && !(number == kept_ && line_text_.empty());
    if (kept) --number_;
    if (import) {
      const std::string_view text = line_text_;
      HexTextToOctets(text.size() > 20 ? text.substr(20) : std::string_view(), octets_);
      AssignReceiveTime(rx_timestamp_, text.substr(0, 19));
    }
    // A repeated line is already held.
    if (kept) line_text_.assign(above);
    --line_;
    if (import) return SatnogsFrame{number, rx_timestamp_, octets_};
  }
  return std::nullopt;
}

}  // namespace orvante::intake
