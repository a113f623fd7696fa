#pragma once

#include <string>

#include "presentation/app_state.h"
#include "presentation/value_texts.h"

namespace orvante::exports {

// Line 1 of the report: the title, three blanks and the credit.
inline constexpr const char* kReportTitleLine =
    "Orvante-1 Telemetry Decoder   by the ORVANTE-1 ground station team";

// The 140 lines of the report of the grid's texts: title, 58 "=", an empty line, then
// "<caption>: <cell text> <unit>" for every field; CR LF after every line.
std::string TextReport(const presentation::CellTexts& cells);

// "Write TLM File": the report of what the grid shows, to the file named after
// CurrentInputPath, which becomes "orvante.tlm" first when it is empty. The status line
// names the file by its full path.
void WriteTlmFile(presentation::AppState& state);

}  // namespace orvante::exports
