#pragma once

#include <string>

#include "decoding/frame_history.h"
#include "decoding/telemetry_record.h"

namespace orvante::exports {

// Status text when no file has been opened yet.
inline constexpr const char* kNoInputFile = "no input file";

// "time;" and the 137 captions, each followed by ";", then CR LF. Field 44 has an empty
// caption, so the line holds ";;" there.
const std::string& CsvHeaderLine();

// Appends the record's line: RxTimestamp and the 137 values as general number text,
// each followed by ";", then CR LF.
void AppendCsvRecordLine(std::string& out, const decoding::TelemetryRecord& record);

// The whole file: header and the records at positions 1 to Count().
std::string CsvContent(const decoding::FrameHistory& history);

}  // namespace orvante::exports
