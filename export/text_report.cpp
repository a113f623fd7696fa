#include "export/text_report.h"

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
  state.view().SetStatus(WrittenStatus(name, error));
}

}  // namespace orvante::exports
