#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "intake/utc_clock.h"

namespace orvante::intake {

// Inside a capture file, this first byte of a record marks a time-stamp record.
inline constexpr char kTimeStampMark = '\x09';

// "yyyy-MM-dd_orvante.kss" from the date at the start of a UtcStamp.
std::string CaptureFileName(std::string_view utc_stamp);

// What AppendCapture did, for the status line.
struct CaptureResult {
  bool written = false;
  std::string path;
  // "<n> bytes has been added to <path>", or on failure the path and the reason.
  std::string status;
};

// Appends entries to the day's capture file in `folder`, keeping the file open from one entry
// to the next. Each entry is one write to the file, so it is in the file (for any reader, and
// after a crash of the program) as soon as Append returns. The file is opened again when the
// day's file name changes, when the file at that name is no longer the one open (moved or
// removed), and after a failed write.
class CaptureWriter {
 public:
  CaptureWriter() = default;
  ~CaptureWriter() { Close(); }
  CaptureWriter(const CaptureWriter&) = delete;
  CaptureWriter& operator=(const CaptureWriter&) = delete;

  // Appends one entry (the folder and its parents are made when missing): a time-stamp
  // record, then the chunk byte for byte. An entry the file takes only part of (a full disk)
  // is taken back again, so the file never ends in half an entry. The file's day comes from
  // one clock reading and the time-stamp record from another, so near midnight UTC they can
  // differ. rx_timestamp is set to the record's stamp text even when the write fails.
  CaptureResult Append(const std::string& folder, std::string_view chunk, Clock& clock,
                       std::string& rx_timestamp);
  void Close();

  // How many times a file has been opened.
  int opens() const { return opens_; }

 private:
  bool StillAtPath() const;

  int fd_ = -1;
  std::string path_;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
  int opens_ = 0;
};

// One entry appended as CaptureWriter::Append does, the file opened and closed again.
CaptureResult AppendCapture(const std::string& folder, std::string_view chunk, Clock& clock,
                            std::string& rx_timestamp);

// FEND, 0x09, a fresh UtcStamp with " UTC" (27 characters), FEND: the record that goes
// before each chunk; rx_timestamp is set to the 27-character text.
std::string TimeStampRecord(Clock& clock, std::string& rx_timestamp);

// True for a regular file. Only those are read: a directory cannot be read whole, and a
// device or pipe may never end. On false, error says why.
bool IsRegularFile(const std::string& path, std::string& error);

// Reads a whole regular file into bytes. On failure gives false and a reason in error.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

// Reads a time-stamp record (first byte 0x09, unescaped) into rx_timestamp: eight octets
// of milliseconds, or a written stamp ending in "UTC". False when the record holds
// neither; rx_timestamp is then left as it was.
bool ReadTimeStampRecord(std::string_view record, std::string& rx_timestamp);

// One frame record of a capture file with the receive time it is paired with.
struct CaptureFrame {
  // The text of the nearest time-stamp record before it (or the starting text).
  std::string_view rx_timestamp;
  // The command byte and the frame's octets, unescaped.
  std::string_view record;
};

// The frame records of a capture file's bytes, one at a time, in file order. The bytes are
// split at every FEND; only the pieces between two FENDs count, empty ones are skipped.
// Time-stamp records (first byte 0x09) are not handed out: they set the receive time that
// the frame records after them carry (control characters and ";" in it written as "?"). Frames
// before the first time-stamp record carry the text the reader was started with.
class CaptureReader {
 public:
  CaptureReader(std::string bytes, std::string rx_timestamp);

  // The next frame record; nullopt after the last. The views stay valid until the next call.
  std::optional<CaptureFrame> Next();

  // The receive time as the records read so far have left it.
  const std::string& rx_timestamp() const { return rx_timestamp_; }

 private:
  void ReadTimeStamp(std::string_view record);

  std::string bytes_;
  std::string rx_timestamp_;
  std::string record_;
  std::size_t piece_start_ = std::string::npos;  // just behind the FEND that opens a piece
};

// A capture file read in blocks, each cut behind its last FEND: every record lies whole in
// one block, and only the record still open at a block's end is carried into the next.
class CaptureBlocks {
 public:
  static constexpr std::size_t kBlockSize = 1 << 20;

  explicit CaptureBlocks(std::size_t block_size = kBlockSize) : block_size_(block_size) {}
  ~CaptureBlocks();
  CaptureBlocks(const CaptureBlocks&) = delete;
  CaptureBlocks& operator=(const CaptureBlocks&) = delete;

  // False, with the reason in error, for a file that is not regular or cannot be opened.
  bool Open(const std::string& path, std::string& error);
  // The next block into block (bytes from a FEND through the last FEND read); false at the
  // end of the file or on a read error (then error() says why).
  bool Next(std::string& block);
  const std::string& error() const { return error_; }

 private:
  std::size_t block_size_;
  std::FILE* file_ = nullptr;
  std::string carry_;
  std::string error_;
};

// Reads the capture file at path in blocks and hands its frame records to
// on_record(std::string_view record) one at a time, in file order; before each one,
// rx_timestamp is set to the text of the nearest time-stamp record before it (left as it
// was for frames before the file's first one). After the last record, rx_timestamp holds
// what the file's last time-stamp record gave. A file that cannot be opened gives no
// records, and one whose reading fails gives those before the failure: false, with the
// reason in error.
template <typename OnRecord>
bool ReadCaptureRecords(const std::string& path, std::string& rx_timestamp, std::string& error,
                        OnRecord&& on_record) {
  CaptureBlocks blocks;
  if (!blocks.Open(path, error)) return false;
  std::string block;
  while (blocks.Next(block)) {
    CaptureReader reader(std::move(block), rx_timestamp);
    while (const auto frame = reader.Next()) {
      rx_timestamp.assign(frame->rx_timestamp);
      on_record(frame->record);
    }
    rx_timestamp = reader.rx_timestamp();
    block.clear();
  }
  error = blocks.error();
  return error.empty();
}

}  // namespace orvante::intake
