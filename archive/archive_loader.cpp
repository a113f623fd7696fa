#include "archive/archive_loader.h"

#include <cstdint>
#include <span>

#include "intake/capture_file.h"
#include "intake/satnogs_file.h"

namespace orvante::archive {

bool LoadCaptureFile(ArchiveWriter& writer, const std::string& path, Road road,
                     std::string& rx_timestamp, std::string& error) {
  // In blocks, as the window's import reads it: the memory taken does not grow with the file.
  return intake::ReadCaptureRecords(path, rx_timestamp, error, [&](std::string_view record) {
    // The first byte of a record is the KISS command byte.
    const std::string_view octets = record.substr(record.empty() ? 0 : 1);
    writer.Add({reinterpret_cast<const std::uint8_t*>(octets.data()), octets.size()}, rx_timestamp,
               road, path);
  });
}

bool LoadSatnogsFile(ArchiveWriter& writer, const std::string& path, Road road,
                     std::string& rx_timestamp, std::string& error) {
  intake::SatnogsFile file;
  if (!file.Open(path, error)) return false;
  if (!file.RemoveRepeatedLines()) {
    error = file.error();
    return false;
  }
  while (const auto frame = file.Next()) {
    rx_timestamp.assign(frame->rx_timestamp);
    writer.Add(frame->octets, rx_timestamp, road, path);
  }
  error = file.error();
  return error.empty();
}

}  // namespace orvante::archive
