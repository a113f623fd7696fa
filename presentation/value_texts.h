#pragma once

#include <array>
#include <string>

#include "decoding/telemetry_record.h"

namespace orvante::presentation {

using CellTexts = std::array<std::string, decoding::FieldCount>;

// The grid's text of one value: a state or opcode name, two-decimal text or general
// number text, as the field's display rule says. A value that matches no entry of a
// state table is written as its general number text.
std::string ValueText(decoding::FieldIndex field, double value);

// "OBC Timestamp: " and "RX Timestamp: " lines of a record.
std::string ObcTimestampLine(const decoding::TelemetryRecord& record);
std::string RxTimestampLine(const decoding::TelemetryRecord& record);

// Everything the grid shows of one record: the 137 value texts and the two stamp lines.
struct RecordTexts {
  CellTexts cells;
  std::string obc_line;
  std::string rx_line;
};
RecordTexts TextsOfRecord(const decoding::TelemetryRecord& record);

}  // namespace orvante::presentation
