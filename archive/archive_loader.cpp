#include "archive/archive_loader.h"

#include <cstdint>
#include <span>

#include "intake/capture_file.h"
#include "intake/satnogs.h"

namespace orvante::archive {

bool LoadCaptureFile(ArchiveWriter& writer, const std::string& path, Road road,
                     std::string& rx_timestamp, std::string& error) {
  std::string bytes;
  if (!intake::ReadWholeFile(path, bytes, error)) return false;
  intake::CaptureReader reader(std::move(bytes), std::move(rx_timestamp));
  while (const auto frame = reader.Next()) {
    // The first byte of a record is the KISS command byte.
    const std::string_view octets = frame->record.substr(frame->record.empty() ? 0 : 1);
    writer.Add({reinterpret_cast<const std::uint8_t*>(octets.data()), octets.size()},
               frame->rx_timestamp, road, path);
  }
  rx_timestamp = reader.rx_timestamp();
  return true;
}

bool LoadSatnogsFile(ArchiveWriter& writer, const std::string& path, Road road,
                     std::string& rx_timestamp, std::string& error) {
  std::string bytes;
  if (!intake::ReadWholeFile(path, bytes, error)) return false;
  intake::SatnogsReader reader(std::move(bytes));
  while (const auto frame = reader.Next()) {
    rx_timestamp.assign(frame->rx_timestamp);
    writer.Add(frame->octets, rx_timestamp, road, path);
  }
  return true;
}

}  // namespace orvante::archive
