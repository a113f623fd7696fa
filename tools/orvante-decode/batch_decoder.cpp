#include "tools/orvante-decode/batch_decoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>

#include "decoding/beacon_decoder.h"
#include "export/csv_export.h"
#include "intake/capture_file.h"
#include "intake/kiss.h"
#include "intake/satnogs.h"

namespace orvante::tools {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct FdCloser {
  int fd;
  ~FdCloser() { close(fd); }
};

bool ReadAt(int fd, char* bytes, std::size_t size, std::size_t offset, std::string& error) {
  while (size > 0) {
    const ssize_t got = pread(fd, bytes, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      error = got < 0 ? std::strerror(errno) : "the file became shorter while it was read";
      return false;
    }
    bytes += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::size_t>(got);
  }
  return true;
}

// Whether the file holds a CR LF pair anywhere; reads only up to the first one.
bool ContainsCrLf(int fd, std::size_t block_size, bool& found, std::string& error) {
  std::string block(block_size, '\0');
  char previous = '\0';
  for (std::size_t offset = 0;; offset += block.size()) {
    ssize_t got = 0;
    do {
      got = pread(fd, block.data(), block.size(), static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      error = std::strerror(errno);
      return false;
    }
    const std::string_view read(block.data(), static_cast<std::size_t>(got));
    if (read.empty()) break;
    if ((previous == '\r' && read.front() == '\n') || read.find("\r\n") != read.npos) {
      found = true;
      return true;
    }
    previous = read.back();
  }
  found = false;
  return true;
}

std::span<const std::uint8_t> Octets(std::string_view bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

}  // namespace

InputFormat GuessFormat(std::string_view first_bytes) {
  return first_bytes.find(intake::FEND) == std::string_view::npos ? InputFormat::Satnogs
                                                                  : InputFormat::Kiss;
}

BatchDecoder::BatchDecoder(Output& csv, long long limit, std::optional<long long> report,
                           std::size_t block_size)
    : csv_(csv), limit_(limit), block_size_(block_size), report_(report) {
  csv_.Write(exports::CsvHeaderLine());
}

bool BatchDecoder::DecodeFile(const std::string& path, InputFormat format, ProgressBar& progress,
                              std::string& error) {
  return format == InputFormat::Satnogs ? DecodeSatnogsFile(path, progress, error)
                                        : DecodeCaptureFile(path, progress, error);
}

void BatchDecoder::Keep(std::string_view rx_timestamp) {
  ++records_;
  record_.RxTimestamp.assign(rx_timestamp);
  decoding::DecodeValues(frame_, record_);
  exports::AppendCsvRecordLine(csv_.block(), record_);
  if (csv_.block().size() >= (1u << 20)) csv_.Flush();
  if (report_ && *report_ == records_) report_record_ = record_;
}

bool BatchDecoder::DecodeCaptureFile(const std::string& path, ProgressBar& progress,
                                     std::string& error) {
  std::error_code code;
  if (!std::filesystem::is_regular_file(path, code)) {
    error = code ? code.message() : "not a regular file";
    return false;
  }
  errno = 0;
  const File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  // Bytes from the last FEND seen on; they begin the next block.
  std::string carry;
  std::string block;
  bool at_end = false;
  while (!at_end) {
    block = std::move(carry);
    carry.clear();
    const std::size_t kept = block.size();
    block.resize(kept + block_size_);
    const std::size_t got = std::fread(block.data() + kept, 1, block_size_, file.get());
    block.resize(kept + got);
    progress.Advance(got);
    if (got < block_size_) {
      if (std::ferror(file.get())) {
        error = std::strerror(errno != 0 ? errno : EIO);
        return false;
      }
      at_end = true;
    }
    const std::size_t last_fend = block.rfind(intake::FEND);
    if (!at_end) {
      // The piece after the last FEND may go on in the next block; without any FEND the
      // block is one unfinished piece and grows.
      if (last_fend == std::string::npos) {
        carry = std::move(block);
        continue;
      }
      carry.assign(block, last_fend);
      block.resize(last_fend + 1);
    }
    intake::CaptureReader reader(std::move(block), std::move(rx_timestamp_));
    while (const auto frame = reader.Next()) {
      // The record is the command byte and the frame's octets: 273 bytes for a beacon.
      if (frame->record.size() != decoding::BeaconLength + 1 || Full()) continue;
      frame_.StoreRun(Octets(frame->record), 0);
      Keep(frame->rx_timestamp);
    }
    rx_timestamp_ = reader.rx_timestamp();
    block.clear();
  }
  return true;
}

bool BatchDecoder::DecodeSatnogsFile(const std::string& path, ProgressBar& progress,
                                     std::string& error) {
  std::error_code code;
  if (!std::filesystem::is_regular_file(path, code)) {
    error = code ? code.message() : "not a regular file";
    return false;
  }
  errno = 0;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  const FdCloser closer{fd};
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    error = std::strerror(errno);
    return false;
  }
  // The import splits the text at CR LF, or at LF when the file holds no CR LF at all.
  bool has_crlf = false;
  if (!ContainsCrLf(fd, block_size_, has_crlf, error)) return false;
  const std::string_view eol = has_crlf ? "\r\n" : "\n";

  // The lines are imported from the end of the file to its start. The file is read
  // backwards in blocks of whole lines, each handed to the reader behind a stand-in header
  // and the line that precedes the block in the file: the reader then removes a repeated
  // first line as it would in the whole file. That preceding line is not imported with
  // the block; it is the last line of the next block.
  std::string chunk;  // the file's bytes from start on, up to end
  std::string text;
  auto end = static_cast<std::size_t>(info.st_size);
  while (end > 0) {
    std::size_t start = end;
    std::size_t first = 0;
    std::size_t second = 0;
    chunk.clear();
    for (;;) {
      const std::size_t size = std::min(block_size_, start);
      start -= size;
      chunk.insert(0, size, '\0');
      if (!ReadAt(fd, chunk.data(), size, start, error)) return false;
      progress.Advance(size);
      first = chunk.find(eol);
      second = first == std::string::npos ? first : chunk.find(eol, first + eol.size());
      if (start == 0 || (second != std::string::npos && second + eol.size() < chunk.size())) {
        break;
      }
    }
    std::size_t lowest_line = 1;
    if (start == 0) {
      text = std::move(chunk);
      end = 0;
    } else {
      const std::size_t block = second + eol.size();
      const std::string_view preceding(chunk.data() + first + eol.size(),
                                       second - first - eol.size());
      text.assign("H").append(eol).append(preceding).append(eol);
      text.append(chunk, block);
      lowest_line = 2;
      end = start + block;
    }
    intake::SatnogsReader reader(std::move(text));
    text.clear();
    while (const auto frame = reader.Next()) {
      if (static_cast<std::size_t>(frame->line_number) < lowest_line) break;
      // Every imported line sets the receive time, also one that gives no beacon.
      rx_timestamp_.assign(frame->rx_timestamp);
      if (frame->octets.size() != decoding::BeaconLength || Full()) continue;
      frame_.StoreRun(frame->octets, 1);
      Keep(rx_timestamp_);
    }
  }
  return true;
}

}  // namespace orvante::tools
