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

// Appends one entry to the day's capture file in `folder` (opened, appended to and closed
// again): a time-stamp record, then the chunk byte for byte. An entry the file takes only
// part of (a full disk) is taken back again, so the file never ends in half an entry. The
// file's day comes from one clock reading and the time-stamp record from another, so near
// midnight UTC they can differ. rx_timestamp is set to the record's stamp text even when
// the write fails.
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

// Reads the capture file at path whole and hands its frame records to
// on_record(std::string_view record) one at a time, in file order; before each one,
// rx_timestamp is set to the text of the nearest time-stamp record before it (left as it
// was for frames before the file's first one). After the last record, rx_timestamp holds
// what the file's last time-stamp record gave. A file that cannot be read gives no records:
// false, with the reason in error.
template <typename OnRecord>
bool ReadCaptureRecords(const std::string& path, std::string& rx_timestamp, std::string& error,
                        OnRecord&& on_record) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes, error)) return false;
  CaptureReader reader(std::move(bytes), rx_timestamp);
  while (const auto frame = reader.Next()) {
    rx_timestamp.assign(frame->rx_timestamp);
    on_record(frame->record);
  }
  rx_timestamp = reader.rx_timestamp();
  return true;
}

}  // namespace orvante::intake
