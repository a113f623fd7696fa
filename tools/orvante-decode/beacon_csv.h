#pragma once

#include <cstddef>
#include <string_view>

#include "decoding/frame_buffer.h"
#include "export/csv_export.h"

namespace orvante::tools {

// The longest line WriteBeaconCsvLine writes for a receive time of rx_timestamp_size
// characters.
constexpr std::size_t BeaconCsvLineMax(std::size_t rx_timestamp_size) {
  return exports::CsvRecordLineMax(rx_timestamp_size);
}

// Writes at out the CSV record line of the beacon at positions 1 to 272 of frame: what
// WriteCsvRecordLine writes for the record that DecodeValues gives, but decoded and
// written in one pass, whole-number fields straight from their octets. Gives the end.
char* WriteBeaconCsvLine(char* out, std::string_view rx_timestamp,
                         const decoding::FrameBuffer& frame);

}  // namespace orvante::tools
