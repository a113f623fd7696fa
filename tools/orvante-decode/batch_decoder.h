#pragma once

#include <optional>
#include <string>

#include "decoding/frame_buffer.h"
#include "decoding/telemetry_record.h"
#include "tools/orvante-decode/options.h"
#include "tools/orvante-decode/output.h"

namespace orvante::tools {

// The first bytes of a file tell its format: a capture file holds FEND bytes, a SatNOGS
// export is text and holds none.
InputFormat GuessFormat(std::string_view first_bytes);

// Decodes files one after another as the two import commands do, and writes every record
// kept as a line of the CSV export. Records are not held: memory stays the same however
// many records pass. The receive time carries over from one file to the next, as the
// program's CurrentRxTimestamp does.
class BatchDecoder {
 public:
  // Files are read in blocks of about this many bytes.
  static constexpr std::size_t kBlockSize = 1 << 20;

  // limit: how many records are kept (the program's history holds 1000); report: the
  // position of the record to keep for the text report.
  BatchDecoder(Output& csv, long long limit, std::optional<long long> report,
               std::size_t block_size = kBlockSize);

  // Reads one file. False when it could not be read; error then says why. Records decoded
  // before a failure are kept.
  bool DecodeFile(const std::string& path, InputFormat format, ProgressBar& progress,
                  std::string& error);

  long long records() const { return records_; }
  // The record at the report position, once it has been decoded.
  const std::optional<decoding::TelemetryRecord>& report_record() const { return report_record_; }

 private:
  bool DecodeCaptureFile(const std::string& path, ProgressBar& progress, std::string& error);
  bool DecodeSatnogsFile(const std::string& path, ProgressBar& progress, std::string& error);
  // Decodes the 272 octets at positions 1 to 272 of frame_ with rx_timestamp.
  void Keep(std::string_view rx_timestamp);
  bool Full() const { return records_ >= limit_; }

  Output& csv_;
  long long limit_;
  std::size_t block_size_;
  std::optional<long long> report_;
  long long records_ = 0;
  std::string rx_timestamp_;
  decoding::FrameBuffer frame_;
  decoding::TelemetryRecord record_;
  std::optional<decoding::TelemetryRecord> report_record_;
};

}  // namespace orvante::tools
