#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "intake/satnogs.h"

namespace orvante::intake {

// A SatNOGS text export read from its file in blocks, giving what SatnogsReader gives for
// the file's bytes without holding them: a first pass forward counts the lines and those
// kept after removing repeated ones, a second pass reads the file backwards and hands out
// the lines to import, from the last one up. Only the block read, the line being read and
// the line next to it are held, so a file costs the same with LF or CR LF line ends, and a
// file of many equal lines no more than one of few.
class SatnogsFile {
 public:
  static constexpr std::size_t kBlockSize = 1 << 20;

  explicit SatnogsFile(std::size_t block_size = kBlockSize)
      : block_size_(block_size < 2 ? 2 : block_size) {}
  ~SatnogsFile();
  SatnogsFile(const SatnogsFile&) = delete;
  SatnogsFile& operator=(const SatnogsFile&) = delete;

  // Called after each block is read and gone through, so that a long file lets the window
  // answer between blocks whatever its lines.
  void SetIdle(std::function<void()> idle) { idle_ = std::move(idle); }

  // False, with the reason in error, for a file that is not regular or cannot be opened.
  bool Open(const std::string& path, std::string& error);

  // The first pass: reads the whole file, telling progress the number of each line from 2
  // to k after examining it, as RemoveRepeatedLines does. False on a read error (error()
  // says why).
  bool RemoveRepeatedLines(const LineProgress& progress = {});
  // k, the number of the last line; -1 for an empty file. Known after the first pass.
  int LastLineNumber() const { return last_line_; }
  // a, the number of the last kept line. Known after the first pass.
  int KeptLines() const { return kept_; }

  // The next line to import, in SatnogsReader's order; nullopt after line 1 or on a read
  // error. The views stay valid until the next call.
  std::optional<SatnogsFrame> Next();

  const std::string& error() const { return error_; }

 private:
  bool ReadAt(char* bytes, std::size_t size, std::uint64_t offset);
  bool FindLineEnds();
  // The line that ends at end_ (its line end not included), read backwards; moves end_ to
  // the start of the line end above it. The view is valid until the next call. False on a
  // read error.
  bool LineAbove(std::string_view& line);

  std::size_t block_size_;
  std::function<void()> idle_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::string_view eol_;  // "\r\n" or "\n"
  std::string error_;
  int last_line_ = -1;
  int kept_ = -1;
  bool counted_ = false;

  // Second pass: the file's bytes [window_start_, window_start_ + window_.size()), of
  // which those before end_ are not read yet.
  std::string window_;
  std::uint64_t window_start_ = 0;
  std::uint64_t end_ = 0;
  bool started_ = false;
  int line_ = 0;    // the file's number of line_text_
  int number_ = 0;  // its number among the kept lines
  std::string line_text_;
  std::vector<std::uint8_t> octets_;
  std::string rx_timestamp_;
};

}  // namespace orvante::intake
