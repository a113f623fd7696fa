#include "tools/orvante-decode/batch_decoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "export/csv_export.h"
#include "intake/capture_file.h"
#include "intake/file_access.h"
#include "intake/kiss.h"
#include "intake/received_text.h"

namespace orvante::tools {
namespace {

using intake::FEND;

struct FdCloser {
  int fd;
  ~FdCloser() { close(fd); }
};

// Reads up to size bytes; fewer only at the end of the file.
bool ReadNext(int fd, char* bytes, std::size_t size, std::size_t& got, std::string& error) {
  got = 0;
  while (got < size) {
    const ssize_t n = read(fd, bytes + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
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

// The end of the file without the line ends at its end: the empty lines there are never
// imported (the first of them is the last kept line, and it is empty; the others repeat it).
bool EndWithoutEmptyLines(int fd, std::size_t size, std::string_view eol, std::size_t block_size,
                          std::size_t& end, std::string& error) {
  std::string block(std::max(block_size, eol.size()), '\0');
  end = size;
  while (end >= eol.size()) {
    const std::size_t length = std::min(block.size(), end);
    if (!intake::ReadAt(fd, block.data(), length, end - length, error)) return false;
    std::size_t kept = length;
    while (kept >= eol.size() &&
           std::string_view(block.data() + kept - eol.size(), eol.size()) == eol)
      kept -= eol.size();
    end -= length - kept;
    // Stop at a line's last character; read on when the block ran out first.
    if (kept == length || kept >= eol.size()) break;
  }
  return true;
}

// The receive time after the bytes' records, from their last time-stamp record that gives
// one; rx_timestamp when none does. The records are read from the last one back.
std::string LastTimeStamp(std::string_view bytes, const std::string& rx_timestamp) {
  std::string stamp;
  std::string record;
  std::size_t end = bytes.rfind(FEND);
  while (end != std::string_view::npos && end > 0) {
    const std::size_t start = bytes.rfind(FEND, end - 1);
    if (start == std::string_view::npos) break;
    if (end - start > 1 && bytes[start + 1] == intake::kTimeStampMark) {
      intake::KissUnescapeInto(bytes.substr(start + 1, end - start - 1), record);
      if (intake::ReadTimeStampRecord(record, stamp)) return stamp;
    }
    end = start;
  }
  return rx_timestamp;
}

// A capture record too long for any frame, read past without being held. Only a
// time-stamp record can matter: its first "UTC" decides the receive time. "UTC" holds no
// escape bytes, so it stands in the escaped bytes where it stands in the record, and each
// record byte comes from at most two escaped ones.
class LongRecord {
 public:
  // head: the record's first bytes (escaped, more than kLongRecord of them).
  void Start(std::string_view head) {
    time_stamp_ = !head.empty() && head.front() == intake::kTimeStampMark;
    decided_ = !time_stamp_;
    stamp_.reset();
    window_.clear();
    if (decided_) return;
    const std::size_t utc = head.find("UTC");
    if (utc != std::string_view::npos) {
      // Near the start: the stamp needs 24 record bytes before "UTC".
      const std::string record = intake::KissUnescape(head.substr(0, utc + 3));
      const std::size_t at = record.find("UTC");
      if (at >= 24) {
        stamp_.emplace();
        intake::AssignReceiveTime(*stamp_, std::string_view(record).substr(at - 24, 27));
      }
      decided_ = true;
      return;
    }
    window_.assign(head.substr(head.size() - kWindow));
  }

  // More of the record's bytes.
  void Continue(std::string_view bytes) {
    while (!decided_ && !bytes.empty()) {
      const std::string_view part = bytes.substr(0, 4096);
      bytes.remove_prefix(part.size());
      // Any "UTC" found begins at most two bytes back in the window.
      std::string joined = window_;
      joined.append(part);
      const std::size_t utc = joined.find("UTC");
      if (utc == std::string::npos) {
        window_.assign(joined, joined.size() - kWindow);
        continue;
      }
      // Far beyond the record's 24th byte: the last 24 record bytes before "UTC".
      const std::string record = intake::KissUnescape(std::string_view(joined).substr(0, utc));
      stamp_.emplace();
      intake::AssignReceiveTime(*stamp_, std::string_view(record).substr(record.size() - 24));
      stamp_->append("UTC");
      decided_ = true;
    }
  }

  // What the record sets the receive time to, once its FEND has been read.
  const std::optional<std::string>& stamp() const { return stamp_; }

 private:
  // Escaped bytes kept from the end of what was read: at least 24 record bytes.
  static constexpr std::size_t kWindow = 64;

  bool time_stamp_ = false;
  bool decided_ = true;
  std::string window_;
  std::optional<std::string> stamp_;
};

}  // namespace

InputFormat GuessFormat(std::string_view first_bytes) {
  return first_bytes.find(FEND) == std::string_view::npos ? InputFormat::Satnogs
                                                          : InputFormat::Kiss;
}

BatchDecoder::BatchDecoder(Output& csv, long long limit, std::optional<long long> report,
                           std::size_t block_size, int threads)
    : csv_(csv),
      limit_(limit),
      block_size_(block_size),
      report_(report),
      pool_(threads, [this](PieceJob& job) { Write(job); }) {
  csv_.Write(exports::CsvHeaderLine());
}

bool BatchDecoder::DecodeFile(const std::string& path, InputFormat format, ProgressBar& progress,
                              std::string& error) {
  file_frames_ = 0;
  if (!intake::IsRegularFile(path, error)) return false;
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
  const bool read =
      format == InputFormat::Satnogs
          ? DecodeSatnogsFile(fd, static_cast<std::uint64_t>(info.st_size), progress, error)
          : DecodeCaptureFile(fd, progress, error);
  pool_.Finish();
  return read;
}

PieceJob& BatchDecoder::NextJob() {
  PieceJob& job = pool_.Next();
  const std::size_t capacity = block_size_ + 2 * kLongLine + kLongRecord + 16;
  if (job.input.size() < capacity) job.input.resize(capacity);
  return job;
}

void BatchDecoder::Write(PieceJob& job) {
  file_frames_ += job.output.frames;
  const long long count = std::min(job.output.records, limit_ - records_);
  if (count <= 0) return;
  if (report_ && *report_ > records_ && *report_ <= records_ + count) {
    DecodeJob(report_decoder_, job, *report_ - records_, report_output_);
    report_record_ = report_decoder_.record();
  }
  const std::string_view csv = job.output.csv.view();
  csv_.WriteNow(count == job.output.records
                    ? csv
                    : csv.substr(0, job.output.line_ends[static_cast<std::size_t>(count - 1)]));
  records_ += count;
}

bool BatchDecoder::DecodeCaptureFile(int fd, ProgressBar& progress, std::string& error) {
  // From the last FEND read on: a record whose end has not been read yet.
  std::string carry;
  bool skipping = false;
  LongRecord long_record;
  for (bool at_end = false; !at_end;) {
    PieceJob& job = NextJob();
    char* data = job.input.data();
    std::memcpy(data, carry.data(), carry.size());
    std::size_t got = 0;
    if (!ReadNext(fd, data + carry.size(), block_size_, got, error)) return false;
    progress.Advance(got);
    at_end = got < block_size_;
    std::string_view region(data, carry.size() + got);
    carry.clear();
    if (skipping) {
      const std::size_t fend = region.find(FEND);
      long_record.Continue(region.substr(0, fend));
      if (fend == std::string_view::npos) continue;
      if (long_record.stamp()) rx_timestamp_ = *long_record.stamp();
      skipping = false;
      region.remove_prefix(fend);
    }
    // Bytes before the first FEND belong to no record.
    const std::size_t first = region.find(FEND);
    if (first == std::string_view::npos) continue;
    const std::size_t last = region.rfind(FEND);
    const std::string_view open = region.substr(last);
    if (open.size() - 1 > kLongRecord) {
      skipping = true;
      long_record.Start(open.substr(1));
    } else {
      carry.assign(open);
    }
    if (last == first) continue;
    job.kind = PieceJob::Kind::Capture;
    job.begin = static_cast<std::size_t>(region.data() - data) + first;
    job.end = static_cast<std::size_t>(region.data() - data) + last + 1;
    job.rx_timestamp = rx_timestamp_;
    job.max_records = records_ >= limit_ ? 0 : limit_;
    rx_timestamp_ = LastTimeStamp(region.substr(first, last + 1 - first), rx_timestamp_);
    pool_.Submit();
  }
  // A record still open at the end of the file is never read.
  return true;
}

void BatchDecoder::SubmitSatnogs(PieceJob& job, std::string_view lines, std::string_view eol,
                                 SatnogsPiece::Above above, std::string_view line_above) {
  job.kind = PieceJob::Kind::Satnogs;
  job.satnogs = SatnogsPiece{lines, eol, above, line_above};
  job.max_records = records_ >= limit_ ? 0 : limit_;
  pool_.Submit();
}

// The lines are imported from the end of the file to its start, so the file is read
// backwards in blocks. Each piece of whole lines goes out with the line above it, from
// which a repeated first line is known; that line stays behind as the last line of the
// next piece. A line too long for any frame is never imported as a frame, so it is read
// past without being held, and no line can repeat it.
bool BatchDecoder::DecodeSatnogsFile(int fd, std::uint64_t size, ProgressBar& progress,
                                     std::string& error) {
  using Above = SatnogsPiece::Above;
  // The import splits the text at CR LF, or at LF when the file holds no CR LF at all.
  bool has_crlf = false;
  if (!ContainsCrLf(fd, block_size_, has_crlf, error)) return false;
  const std::string_view eol = has_crlf ? "\r\n" : "\n";
  std::size_t start = 0;
  if (!EndWithoutEmptyLines(fd, static_cast<std::size_t>(size), eol, block_size_, start, error)) {
    return false;
  }
  // The file's bytes from start on that are not decoded yet: the end of a line whose
  // beginning lies before start, and it may be followed by a line end and one whole line.
  std::string tail;
  // Inside a line too long for any frame, looking for its beginning: only the line's byte
  // at start is kept, as it may end a CR LF pair.
  bool long_line = false;
  char long_line_byte = 0;
  for (;;) {
    PieceJob& job = NextJob();
    char* data = job.input.data();
    const std::size_t length = std::min(block_size_, start);
    if (!intake::ReadAt(fd, data, length, start - length, error)) return false;
    progress.Advance(length);
    start -= length;
    std::memcpy(data + length, tail.data(), tail.size());
    std::string_view region(data, length + tail.size());
    tail.clear();
    if (long_line) {
      data[length] = long_line_byte;
      const std::size_t line_end = std::string_view(data, length + 1).rfind(eol);
      if (line_end == std::string_view::npos) {
        // The long line is the header.
        if (start == 0) return true;
        long_line_byte = data[0];
        continue;
      }
      region = region.substr(0, line_end);
      long_line = false;
    }
    if (start == 0) {
      SubmitSatnogs(job, region, eol, Above::Header);
      return true;
    }
    const std::size_t first_end = region.find(eol);
    if (first_end == std::string_view::npos || first_end > kLongLine) {
      if (region.size() > kLongLine) {
        long_line = true;
        long_line_byte = region.front();
        // The lines below the long one start after it.
        if (first_end != std::string_view::npos) {
          SubmitSatnogs(job, region.substr(first_end + eol.size()), eol, Above::Distinct);
        }
      } else {
        tail.assign(region);
      }
      continue;
    }
    // The first whole line; the line above it is not whole yet.
    const std::size_t first = first_end + eol.size();
    const std::size_t second_end = region.find(eol, first);
    const std::size_t first_size =
        (second_end == std::string_view::npos ? region.size() : second_end) - first;
    if (first_size > kLongLine) {
      // Too long for a frame: left out, and no line below can repeat it.
      tail.assign(region.substr(0, first_end));
      if (second_end != std::string_view::npos) {
        SubmitSatnogs(job, region.substr(second_end + eol.size()), eol, Above::Distinct);
      }
    } else if (second_end == std::string_view::npos) {
      tail.assign(region);
    } else {
      tail.assign(region.substr(0, second_end));
      SubmitSatnogs(job, region.substr(second_end + eol.size()), eol, Above::Line,
                    region.substr(first, first_size));
    }
  }
}

}  // namespace orvante::tools
