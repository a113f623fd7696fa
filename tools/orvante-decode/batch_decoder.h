#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "decoding/telemetry_record.h"
#include "tools/orvante-decode/options.h"
#include "tools/orvante-decode/output.h"
#include "tools/orvante-decode/piece_pool.h"

namespace orvante::tools {

// The first bytes of a file tell its format: a capture file holds FEND bytes, a SatNOGS
// export is text and holds none.
InputFormat GuessFormat(std::string_view first_bytes);

// Decodes files one after another as the two import commands do, and writes every record
// kept as a line of the CSV export. Files are read in blocks and cut into pieces at record
// or line boundaries; the pieces are decoded on several threads and written in input
// order, so the output is what one thread writes. Memory stays the same however large the
// input: a line or record too long to hold any frame is read past without being held.
// The receive time carries over from one file to the next, as the program's
// CurrentRxTimestamp does.
class BatchDecoder {
 public:
  // Files are read in blocks of about this many bytes.
  static constexpr std::size_t kBlockSize = 1 << 18;
  // A SatNOGS line longer than this holds more than 4096 octets of frame; so does a
  // capture record of more than kLongRecord bytes between its FENDs (every octet, command
  // byte included, escaped as two bytes).
  static constexpr std::size_t kLongLine = 20 + 2 * 4096;
  static constexpr std::size_t kLongRecord = 2 * (4096 + 1);

  // limit: how many records are kept (the program's history holds 1000); report: the
  // position of the record to keep for the text report; threads: how many decode.
  BatchDecoder(Output& csv, long long limit, std::optional<long long> report,
               std::size_t block_size = kBlockSize, int threads = 1);

  // Reads one file. False when it could not be read; error then says why. Records decoded
  // before a failure are kept.
  bool DecodeFile(const std::string& path, InputFormat format, ProgressBar& progress,
                  std::string& error);

  long long records() const { return records_; }
  // Frames of beacon length in the file last read, counted also beyond the limit.
  long long file_frames() const { return file_frames_; }
  // The record at the report position, once it has been decoded.
  const std::optional<decoding::TelemetryRecord>& report_record() const { return report_record_; }

 private:
  bool DecodeCaptureFile(int fd, ProgressBar& progress, std::string& error);
  bool DecodeSatnogsFile(int fd, std::uint64_t size, ProgressBar& progress, std::string& error);
  // The next job, its input buffer large enough for a block and what is carried over.
  PieceJob& NextJob();
  void SubmitSatnogs(PieceJob& job, std::string_view lines, std::string_view eol,
                     SatnogsPiece::Above above, std::string_view line_above = {});
  // Writes a decoded piece's records, as many as the limit leaves room for.
  void Write(PieceJob& job);

  Output& csv_;
  long long limit_;
  std::size_t block_size_;
  std::optional<long long> report_;
  long long records_ = 0;
  long long file_frames_ = 0;
  std::string rx_timestamp_;
  std::optional<decoding::TelemetryRecord> report_record_;
  PieceDecoder report_decoder_;
  PieceOutput report_output_;
  PiecePool pool_;
};

}  // namespace orvante::tools
