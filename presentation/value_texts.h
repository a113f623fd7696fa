#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/telemetry_record.h"

namespace orvante::presentation {

using CellTexts = std::array<std::string, decoding::FieldCount>;

// The grid's text of one value: a state or opcode name, two-decimal text or general
// number text, as the field's display rule says. A value that matches no entry of a
// state table is written as its general number text.
std::string ValueText(decoding::FieldIndex field, double value);

// True for a field the grid shows as a state or opcode name rather than as a number.
bool ShowsText(decoding::FieldIndex field);

// The names a state field can show, each once, in the order of its table; empty for the
// opcode fields (their names are the opcode table's) and for number fields.
std::vector<std::string_view> StateTexts(decoding::FieldIndex field);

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
