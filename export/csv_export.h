#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "decoding/frame_history.h"
#include "decoding/telemetry_record.h"
#include "presentation/number_text.h"

namespace orvante::exports {

// Status text when no file has been opened yet.
inline constexpr const char* kNoInputFile = "no input file";

// "time;" and the 137 captions, each followed by ";", then CR LF. Field 44 has an empty
// caption, so the line holds ";;" there.
const std::string& CsvHeaderLine();

// Appends the record's line: RxTimestamp and the 137 values as general number text,
// each followed by ";", then CR LF.
void AppendCsvRecordLine(std::string& out, const decoding::TelemetryRecord& record);

// The longest record line with a receive time of rx_timestamp_size characters.
constexpr std::size_t CsvRecordLineMax(std::size_t rx_timestamp_size) {
  return rx_timestamp_size + 1 +
         static_cast<std::size_t>(decoding::FieldCount) *
             (presentation::kGeneralNumberTextMax + 1) +
         2;
}

// Writes the same line at out, which has room for CsvRecordLineMax characters, and gives
// the end of what it wrote.
char* WriteCsvRecordLine(char* out, std::string_view rx_timestamp,
                         const std::array<double, decoding::FieldCount>& values);

// The whole file: header and the records at positions 1 to Count().
std::string CsvContent(const decoding::FrameHistory& history);

}  // namespace orvante::exports
