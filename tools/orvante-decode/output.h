#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "export/safe_file.h"

namespace orvante::tools {

// Where a result goes: a file, written safely (it appears only when complete), or the
// standard output for the name "-". Bytes are collected and written in large blocks.
class Output {
 public:
  explicit Output(const std::string& name);
  // Collects everything written in sink instead, for tests.
  explicit Output(std::string& sink);

  void Write(std::string_view bytes);
  // Appends to the block; the caller fills it and calls Flush() now and then.
  std::string& block() { return block_; }
  void Flush();
  // Writes what the block holds, then bytes as they are, without copying them.
  void WriteNow(std::string_view bytes);

  // Writes what is left and puts the file in place. False when anything failed; error()
  // says why.
  bool Finish();
  // False once anything failed, for a file already when it could not be created.
  bool ok() const { return error().empty(); }
  const std::string& error() const;
  const std::string& name() const { return name_; }

 private:
  static constexpr std::size_t kBlockSize = 1 << 20;

  void Send(std::string_view bytes);

  std::string name_;
  std::optional<exports::SafeFile> file_;
  std::string block_;
  std::string stdout_error_;
  std::string* sink_ = nullptr;
};

// A bar on standard error that follows the bytes read, shown only when standard error is
// a terminal and the input is large enough for the wait to be noticed.
class ProgressBar {
 public:
  explicit ProgressBar(unsigned long long total_bytes);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void Advance(unsigned long long bytes);
  // Ends the bar's line, so that a message can follow; the next Advance() draws it anew.
  void Break();

 private:
  void Draw();

  unsigned long long total_;
  unsigned long long done_ = 0;
  int drawn_percent_ = -1;
  bool shown_ = false;
};

}  // namespace orvante::tools
