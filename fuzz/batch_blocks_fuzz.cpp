// The batch decoder reads files in blocks (capture files forwards, SatNOGS exports
// backwards); whatever the bytes and wherever the blocks begin, it must give the records
// that the readers give over the whole file. The first input byte picks the format (its
// high bit: SatNOGS) and the block size (its other bits: 1 to 32 bytes, then steps of 16
// up to 1536); the rest is the file.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "decoding/beacon_decoder.h"
#include "decoding/frame_buffer.h"
#include "export/csv_export.h"
#include "fuzz/fuzz_support.h"
#include "intake/capture_file.h"
#include "intake/satnogs.h"
#include "tools/orvante-decode/batch_decoder.h"
#include "tools/orvante-decode/output.h"

namespace {

using namespace orvante;

// Files are kept small, and at most 64 blocks long: every block is a read of its own, and
// small blocks make the readers' work grow with the square of the file's length.
constexpr std::size_t kMaxFileBytes = 4096;
constexpr std::size_t kMaxBlocks = 64;

std::size_t BlockSize(std::uint8_t choice) {
  const unsigned bits = choice & 0x7Fu;
  return bits < 32 ? 1u + bits : 16u * (bits - 31u);
}

void AppendRecord(std::string& csv, const decoding::FrameBuffer& frame, std::string_view stamp) {
  static decoding::TelemetryRecord record;
  record.RxTimestamp.assign(stamp);
  decoding::DecodeValues(frame, record);
  exports::AppendCsvRecordLine(csv, record);
}

std::string WholeCaptureFile(const std::string& bytes) {
  std::string csv = exports::CsvHeaderLine();
  decoding::FrameBuffer frame;
  intake::CaptureReader reader(bytes, "");
  while (const auto record = reader.Next()) {
    if (record->record.size() != decoding::BeaconLength + 1) continue;
    frame.StoreRun(
        {reinterpret_cast<const std::uint8_t*>(record->record.data()), record->record.size()}, 0);
    AppendRecord(csv, frame, record->rx_timestamp);
  }
  return csv;
}

std::string WholeSatnogsFile(const std::string& bytes) {
  std::string csv = exports::CsvHeaderLine();
  decoding::FrameBuffer frame;
  intake::SatnogsReader reader(bytes);
  while (const auto line = reader.Next()) {
    if (line->octets.size() != decoding::BeaconLength) continue;
    frame.StoreRun(line->octets, 1);
    AppendRecord(csv, frame, line->rx_timestamp);
  }
  return csv;
}

// The CSV text the batch decoder makes of the file at path. It stays in the output's block
// (far below the size at which a block is written), so nothing is written anywhere.
// One output for the whole run: it sets aside a large block when it is made.
std::string InBlocks(const std::string& path, tools::InputFormat format, std::size_t block) {
  static tools::Output csv("-");
  csv.block().clear();
  tools::BatchDecoder decoder(csv, 1 << 30, std::nullopt, block);
  tools::ProgressBar progress(0);
  std::string error;
  fuzz::Check(decoder.DecodeFile(path, format, progress, error));
  return csv.block();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t block = BlockSize(data[0]);
  if (size - 1 > std::min(kMaxFileBytes, kMaxBlocks * block)) return 0;
  const std::string bytes(fuzz::AsBytes(data + 1, size - 1));

  // The file lives in memory; its /proc name reads as a regular file.
  static const int fd = memfd_create("batch_blocks_fuzz", 0);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  fuzz::Check(fd >= 0 && ftruncate(fd, 0) == 0);
  fuzz::Check(pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));

  if ((data[0] & 0x80) != 0) {
    fuzz::Check(InBlocks(path, tools::InputFormat::Satnogs, block) == WholeSatnogsFile(bytes));
  } else {
    fuzz::Check(InBlocks(path, tools::InputFormat::Kiss, block) == WholeCaptureFile(bytes));
  }
  return 0;
}
