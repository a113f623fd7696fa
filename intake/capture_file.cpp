/*
 * Writes received chunks to one capture file per UTC day, each chunk preceded by a time-stamp
 * record, and reads such files back as frame records. CaptureWriter keeps one descriptor open
 * between appends and reopens it when the day's name changes, after a failed write, or when the
 * path no longer names the same device and inode. A partly written entry is cut back to the file's
 * earlier length. For reading, CaptureBlocks cuts a file into blocks that start at a FEND and end
 * at the last FEND read. CaptureReader splits a block at FENDs and unescapes each piece, turning
 * time-stamp records into the receive time that later frames carry.
 */
#include "intake/capture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "decoding/conversions.h"
#include "intake/huge_pages.h"
#include "intake/kiss.h"
#include "intake/received_text.h"

namespace orvante::intake {

// Keeps the first ten characters, the "yyyy-MM-dd" part of the stamp; a shorter stamp is used
// whole.
std::string CaptureFileName(std::string_view utc_stamp) {
  return std::string(utc_stamp.substr(0, 10)) + "_orvante.kss";
}

std::string TimeStampRecord(Clock& clock, std::string& rx_timestamp) {
  rx_timestamp = UtcStamp(clock) + " UTC";
  std::string record;
  // Three bytes are added around the stamp: two FENDs and the mark.
  record.reserve(rx_timestamp.size() + 3);
  record.push_back(FEND);
  record.push_back(kTimeStampMark);
  record.append(rx_timestamp);
  record.push_back(FEND);
  return record;
}

namespace {

// Appends entry to the open file whole or not at all: a regular file that took only part
// of it (a full disk) is cut back to its length before. Gives 0 or the error number.
int AppendWhole(int fd, std::string_view entry) {
  // The length is taken before writing so that a partial write can be cut back to it; a pipe or
  // other non-regular file is never truncated.
  struct stat info {};
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  while (!entry.empty()) {
    const ssize_t written = write(fd, entry.data(), entry.size());
    if (written < 0) {
      // Interrupted before anything was written: the same bytes are tried again.
      if (errno == EINTR) continue;
      const int error = errno;
      if (regular) {
        // The truncation's own result is dropped; the caller gets the write's error.
        [[maybe_unused]] const int ignored = ftruncate(fd, info.st_size);
      }
      return error;
    }
    // A short write leaves the rest of the entry for the next pass of the loop.
    entry.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace

CaptureResult CaptureWriter::Append(const std::string& folder, std::string_view chunk, Clock& clock,
                                    std::string& rx_timestamp) {
  CaptureResult result;
  // The path comes from the clock on every call, so the first append after midnight UTC opens the
  // next day's file.
  result.path = (std::filesystem::path(folder) / CaptureFileName(UtcStamp(clock))).string();
  const std::string count = std::to_string(chunk.size());
  // Closing here makes the block below reopen at the current path.
  if (fd_ >= 0 && (result.path != path_ || !StillAtPath())) Close();

  int error = 0;
  if (fd_ < 0) {
    // The folder is made when the first capture needs it.
    std::error_code folder_error;
    std::filesystem::create_directories(folder, folder_error);
    if (folder_error) {
      // Called only so that rx_timestamp is set on this failure too; the record itself is
      // discarded.
      TimeStampRecord(clock, rx_timestamp);
      result.status = count + " bytes could not be added to " + result.path + ": the folder " +
                      folder + " could not be created: " + folder_error.message();
      return result;
    }
    // With O_APPEND every write lands at the file's current end, even if another writer has
    // appended since the open.
    fd_ = open(result.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    struct stat info {};
    // fstat supplies the device and inode that StillAtPath compares later; if it fails, the
    // descriptor is closed and errno is reported.
    if (fd_ < 0 || fstat(fd_, &info) != 0) {
      error = errno;
      Close();
    } else {
      path_ = result.path;
      device_ = static_cast<std::uint64_t>(info.st_dev);
      inode_ = static_cast<std::uint64_t>(info.st_ino);
      ++opens_;
    }
  }
  // Made even when the open failed, so that rx_timestamp is set; the entry is then not written.
  std::string entry = TimeStampRecord(clock, rx_timestamp);
  if (fd_ >= 0) {
    entry.append(chunk);
    error = AppendWhole(fd_, entry);
    // The next entry starts from a fresh open.
    if (error != 0) Close();
  }
  // error stays 0 only when a file was open and the whole entry went in; a failed open leaves its
  // errno here.
  result.written = error == 0;
  if (result.written) {
    result.status = count + " bytes has been added to " + result.path;
  } else {
    result.status =
        count + " bytes could not be added to " + result.path + ": " + std::strerror(error);
  }
  return result;
}

// A rename, a removal or a new file created at the path each give false, because the path's device
// and inode no longer match.
bool CaptureWriter::StillAtPath() const {
  struct stat info {};
  return stat(path_.c_str(), &info) == 0 && static_cast<std::uint64_t>(info.st_dev) == device_ &&
         static_cast<std::uint64_t>(info.st_ino) == inode_;
}

void CaptureWriter::Close() {
  if (fd_ >= 0) close(fd_);
  // Clearing path_ as well means no later comparison can match the closed file.
  fd_ = -1;
  path_.clear();
}

CaptureResult AppendCapture(const std::string& folder, std::string_view chunk, Clock& clock,
                            std::string& rx_timestamp) {
  // The writer is local, so its destructor closes the file before the result is returned.
  CaptureWriter writer;
  return writer.Append(folder, chunk, clock, rx_timestamp);
}

bool IsRegularFile(const std::string& path, std::string& error) {
  std::error_code code;
  if (std::filesystem::is_regular_file(path, code)) return true;
  // A set code means the query itself failed, for example a missing path; otherwise the path
  // exists but is not a regular file.
  error = code ? code.message() : "not a regular file";
  return false;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  bytes.clear();
  if (!IsRegularFile(path, error)) return false;
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  std::error_code code;
  const auto size = std::filesystem::file_size(path, code);
  // With a known size the bytes are read straight into one allocation; fread may give fewer, and
  // the resize keeps only those.
  if (!code && size > 0) {
    bytes.reserve(static_cast<std::size_t>(size));
    // The advice comes before resize, which zero-fills and so first writes the pages.
    AdviseHugePages(bytes.data(), bytes.capacity());
    bytes.resize(static_cast<std::size_t>(size));
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  }
  // The file may have grown since its size was taken.
  char buffer[1 << 16];
  std::size_t got = 0;
  // Reads on in 64 KiB pieces until end of file; when the size was unknown or 0, this is the only
  // read.
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    bytes.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  // A stream error can leave errno at 0; EIO is reported then.
  if (failed) error = std::strerror(errno != 0 ? errno : EIO);
  std::fclose(file);
  // On failure the caller gets no partial contents.
  if (failed) bytes.clear();
  return !failed;
}

CaptureBlocks::~CaptureBlocks() {
  if (file_ != nullptr) std::fclose(file_);
}

bool CaptureBlocks::Open(const std::string& path, std::string& error) {
  if (!IsRegularFile(path, error)) return false;
  errno = 0;
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

bool CaptureBlocks::Next(std::string& block) {
  while (file_ != nullptr) {
    // The carried record first; the search for a FEND covers only the new bytes.
    const std::size_t searched = carry_.size();
    // Swapping puts the carried record at the front of block without copying it.
    block.swap(carry_);
    carry_.clear();
    block.resize(searched + block_size_);
    const std::size_t got = std::fread(block.data() + searched, 1, block_size_, file_);
    block.resize(searched + got);
    // A short read means end of file or an error; either way the file is closed, but bytes read
    // before a plain end of file are still returned below.
    if (got < block_size_) {
      if (std::ferror(file_)) error_ = std::strerror(errno != 0 ? errno : EIO);
      std::fclose(file_);
      file_ = nullptr;
      if (!error_.empty()) return false;
    }
    // Searching only the new bytes is enough, because the carry's one FEND is its first byte. last
    // counts from searched.
    const std::size_t last = std::string_view(block).substr(searched).rfind(FEND);
    if (last == std::string_view::npos) {
      // No FEND among the new bytes: the open record goes on (nothing before a first FEND
      // is ever read, so such bytes need not be kept).
      if (block.find(FEND) != std::string::npos) carry_.swap(block);
      continue;
    }
    // The last FEND both closes this block and opens the carry: block "C0 a C0 b" returns "C0 a
    // C0" and carries "C0 b".
    carry_.assign(block, searched + last);
    block.resize(searched + last + 1);
    return true;
  }
  return false;
}

CaptureReader::CaptureReader(std::string bytes, std::string rx_timestamp)
    : bytes_(std::move(bytes)), rx_timestamp_(std::move(rx_timestamp)) {
  // Without any FEND, piece_start_ stays npos and Next gives nothing.
  const std::size_t first = bytes_.find(FEND);
  if (first != std::string::npos) piece_start_ = first + 1;
}

std::optional<CaptureFrame> CaptureReader::Next() {
  while (piece_start_ != std::string::npos) {
    const std::size_t end = bytes_.find(FEND, piece_start_);
    if (end == std::string::npos) {
      // The piece behind the last FEND is never read.
      piece_start_ = std::string::npos;
      break;
    }
    const std::string_view piece(bytes_.data() + piece_start_, end - piece_start_);
    piece_start_ = end + 1;
    // After this check, unescaping can only shorten pairs to one byte, so record_ is never empty
    // when front() is read.
    if (piece.empty()) continue;
    KissUnescapeInto(piece, record_);
    if (record_.front() == kTimeStampMark) {
      ReadTimeStamp(record_);
      continue;
    }
    // Both views point into members; the next call overwrites record_, and a time-stamp record
    // changes rx_timestamp_.
    return CaptureFrame{rx_timestamp_, record_};
  }
  return std::nullopt;
}

void CaptureReader::ReadTimeStamp(std::string_view record) {
  ReadTimeStampRecord(record, rx_timestamp_);
}

bool ReadTimeStampRecord(std::string_view record, std::string& rx_timestamp) {
  if (record.size() == 9) {
    // 0x09, then milliseconds since 1970-01-01 00:00:00 UTC, most significant byte first.
    std::uint64_t milliseconds = 0;
    for (std::size_t i = 1; i < 9; ++i) {
      // Big-endian: octets 00 00 00 00 00 00 03 E8 give 1000 milliseconds, that is second 1 and
      // fraction ".000".
      milliseconds = (milliseconds << 8) | static_cast<unsigned char>(record[i]);
    }
    const auto date_time =
        decoding::EpochSecondsToDateTime(static_cast<double>(milliseconds / 1000));
    char fraction[8];
    // The value below 1000 gives at most ".999" and a terminating null, which fit the eight bytes.
    std::snprintf(fraction, sizeof fraction, ".%03u", static_cast<unsigned>(milliseconds % 1000));
    // The time of day is written also at midnight, unlike DateTimeText.
    rx_timestamp = date_time ? decoding::FullDateTimeText(*date_time) : std::string();
    rx_timestamp.append(fraction).append(" UTC");
    return true;
  }
  // A written stamp "yyyy-MM-dd HH:nn:ss.fff UTC" starts 24 characters before its "UTC".
  const std::size_t utc = record.find("UTC");
  // The first "UTC" is used; fewer than 24 characters before it cannot hold a full stamp.
  if (utc == std::string_view::npos || utc < 24) return false;
  // 27 characters: the 24 before "UTC" and "UTC" itself.
  AssignReceiveTime(rx_timestamp, record.substr(utc - 24, 27));
  return true;
}

}  // namespace orvante::intake
