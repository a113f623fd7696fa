/*
 * Collects result bytes in a block of kBlockSize (1 MiB) and sends each full block to a SafeFile,
 * to standard output for "-", or to a test string. Write appends and flushes once the block
 * reaches kBlockSize; WriteNow flushes first so the order of bytes is kept, then sends its own
 * bytes directly. Finish flushes what is left and commits the file. ProgressBar redraws its
 * 40-column bar on standard error only when the whole percentage changes.
 */
#include "tools/orvante-decode/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orvante::tools {
namespace {

// Larger inputs get a progress bar.
constexpr unsigned long long kProgressThreshold = 4ull << 20;

}  // namespace

Output::Output(const std::string& name) : name_(name) {
  // For "-" no file is made, so Send writes to standard output.
  if (name_ != "-") file_.emplace(name_);
  // A quarter of a block beyond kBlockSize, since a Write may carry the block past that size
  // before it is flushed.
  block_.reserve(kBlockSize + (kBlockSize >> 2));
}

Output::Output(std::string& sink) : sink_(&sink) {}

void Output::Write(std::string_view bytes) {
  block_ += bytes;
  if (block_.size() >= kBlockSize) Flush();
}

void Output::Flush() {
  const std::string_view bytes = block_;
  if (!bytes.empty()) Send(bytes);
  block_.clear();
}

void Output::WriteNow(std::string_view bytes) {
  Flush();
  Send(bytes);
}

void Output::Send(std::string_view bytes) {
  if (sink_ != nullptr) {
    sink_->append(bytes);
  } else if (file_) {
    file_->Write(bytes);
  } else if (stdout_error_.empty()) {
    // write may take fewer bytes than asked; the loop sends the rest, retries on EINTR and stops
    // at the first other error, after which nothing more goes to standard output.
    while (!bytes.empty()) {
      const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        stdout_error_ = std::strerror(errno);
        break;
      }
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }
}

bool Output::Finish() {
  Flush();
  if (file_) return file_->Commit();
  return stdout_error_.empty();
}

const std::string& Output::error() const {
  return file_ ? file_->error() : stdout_error_;
}

ProgressBar::ProgressBar(unsigned long long total_bytes)
    : total_(total_bytes), shown_(total_bytes > kProgressThreshold && isatty(STDERR_FILENO)) {}

ProgressBar::~ProgressBar() {
  if (!shown_) return;
  done_ = total_;
  Draw();
  // The bar is drawn full first, even when fewer bytes were advanced.
  std::fputc('\n', stderr);
}

void ProgressBar::Advance(unsigned long long bytes) {
  done_ += bytes;
  if (shown_) Draw();
}

void ProgressBar::Break() {
  // Nothing to end when the bar is hidden or nothing has been drawn since the last Break.
  if (!shown_ || drawn_percent_ < 0) return;
  std::fputc('\n', stderr);
  drawn_percent_ = -1;
}

void ProgressBar::Draw() {
  // Example: 3 of 8 MB done gives 37 percent, and 37 * 40 / 100 = 14 filled columns.
  const int percent = static_cast<int>(done_ >= total_ ? 100 : done_ * 100 / total_);
  // Redrawing only on a change keeps frequent Advance calls cheap.
  if (percent == drawn_percent_) return;
  drawn_percent_ = percent;
  constexpr int kWidth = 40;
  char bar[kWidth + 1];
  const int filled = percent * kWidth / 100;
  for (int i = 0; i < kWidth; ++i)
    bar[i] = i < filled ? '#' : ' ';
  bar[kWidth] = '\0';
  std::fprintf(stderr, "\r[%s] %3d%%  %.1f of %.1f MB", bar, percent,
               static_cast<double>(done_) / 1e6, static_cast<double>(total_) / 1e6);
  std::fflush(stderr);
}

}  // namespace orvante::tools
