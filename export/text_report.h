#pragma once

#include <string>

#include "presentation/value_texts.h"

namespace orvante::exports {

// Line 1 of the report: the title, three blanks and the credit.
inline constexpr const char* kReportTitleLine =
    "Orvante-1 Telemetry Decoder   by the ORVANTE-1 ground station team";

// The 140 lines of the report of the grid's texts: title, 58 "=", an empty line, then
// "<caption>: <cell text> <unit>" for every field; CR LF after every line.
std::string TextReport(const presentation::CellTexts& cells);

}  // namespace orvante::exports
