#include "export/text_report.h"

#include <filesystem>
#include <system_error>

#include "decoding/field_catalogue.h"
#include "export/output_names.h"
#include "export/safe_file.h"

namespace orvante::exports {

std::string TextReport(const presentation::CellTexts& cells) {
  std::string report = kReportTitleLine;
  report += "\r\n";
  report.append(58, '=');
  report += "\r\n\r\n";
  for (decoding::FieldIndex field = 0; field < decoding::FieldCount; ++field) {
    report += decoding::FieldCaption(field);
    report += ": ";
    report += cells[static_cast<std::size_t>(field)];
    report += ' ';
    report += decoding::UnitLabel(field);
    report += "\r\n";
  }
  return report;
}

void WriteTlmFile(presentation::AppState& state) {
  if (state.CurrentInputPath.empty()) state.CurrentInputPath = kDefaultReportInput;
  const std::string name = ReportOutputName(state.CurrentInputPath);
  const std::string error = WriteFileSafely(name, TextReport(state.cell_texts()));
  // Without an input file the name is relative: the status line says where it went.
  std::error_code ignored;
  const std::filesystem::path full_path = std::filesystem::absolute(name, ignored);
  state.view().SetStatus(WrittenStatus(full_path.empty() ? name : full_path.string(), error));
}

}  // namespace orvante::exports
