#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/frame_buffer.h"
#include "decoding/telemetry_record.h"

namespace orvante::tools {

// Text that grows at its end without being filled first: writers reserve room, write
// into it and commit what they wrote.
class TextBlock {
 public:
  // Room for at least n more characters at the end; valid until the next Reserve.
  char* Reserve(std::size_t n) {
    if (capacity_ - size_ < n) Grow(n);
    return data_.get() + size_;
  }
  // end: the end of what was written into the room of the last Reserve.
  void Commit(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
  void Clear() { size_ = 0; }
  std::string_view view() const { return {data_.get(), size_}; }
  std::size_t size() const { return size_; }

 private:
  void Grow(std::size_t n);

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// max_records of a decode that keeps every record.
inline constexpr long long kNoRecordLimit = std::numeric_limits<long long>::max();

// The CSV lines decoded from one piece of input.
struct PieceOutput {
  TextBlock csv;
  long long records = 0;
  // Frames of beacon length seen, also those beyond the record limit.
  long long frames = 0;
  // Where each record line ends in csv, kept only under a record limit (max_records below
  // kNoRecordLimit).
  std::vector<std::size_t> line_ends;

  void Clear();
};

// A run of whole lines of a SatNOGS export, imported from the last one up, and what lies
// above its first line.
struct SatnogsPiece {
  enum class Above {
    Header,    // the first line is the file's header: it is not imported, the next always is
    Line,      // line_above: the first line is dropped when it repeats it
    Distinct,  // a line that no line of the piece can repeat
  };
  std::string_view lines;  // separated by eol; the last one without its eol
  std::string_view eol;    // "\r\n", or "\n" in a file without CR LF
  Above above = Above::Distinct;
  std::string_view line_above;
};

// Decodes pieces of input into CSV record lines, as the import commands decode whole files.
// One decoder per thread: it keeps the frame and record it works on.
class PieceDecoder {
 public:
  // A capture file's bytes from a FEND through a later FEND: the records between FENDs,
  // with rx_timestamp as the receive time before the first time-stamp record. Records
  // after the max_records-th are not decoded.
  void DecodeCapture(std::string_view bytes, std::string_view rx_timestamp, long long max_records,
                     PieceOutput& out);

  // The piece's lines from the last one up, each line that repeats the line above it
  // dropped.
  void DecodeSatnogs(const SatnogsPiece& piece, long long max_records, PieceOutput& out);

  // The max_records-th record of the last decode, once it has been reached.
  const decoding::TelemetryRecord& record() const { return record_; }

 private:
  void ImportLine(std::string_view line, long long max_records, PieceOutput& out);
  // Decodes positions 1 to 272 of frame_ into a record line.
  void Keep(std::string_view rx_timestamp, long long max_records, PieceOutput& out);

  decoding::FrameBuffer frame_;
  decoding::TelemetryRecord record_;
  std::string unescaped_;
  std::string rx_timestamp_;
  std::vector<std::uint8_t> octets_;
};

}  // namespace orvante::tools
