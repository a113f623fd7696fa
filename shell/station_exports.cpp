#include "export/csv_export.h"
#include "export/output_names.h"
#include "export/safe_file.h"
#include "export/text_report.h"
#include "shell/station.h"

namespace orvante::shell {

void Station::WriteCsvFile() {
  if (CurrentInputPath.empty()) {
    view_.SetStatus(exports::kNoInputFile);
    return;
  }
  const std::string name = exports::CsvOutputName(CurrentInputPath);
  const std::string error = exports::WriteFileSafely(name, exports::CsvContent(history_));
  view_.SetStatus(exports::WrittenStatus(name, error));
}

void Station::WriteTlmFile() {
  if (CurrentInputPath.empty()) CurrentInputPath = exports::kDefaultReportInput;
  const std::string name = exports::ReportOutputName(CurrentInputPath);
  const std::string error = exports::WriteFileSafely(name, exports::TextReport(cell_texts_));
  view_.SetStatus(exports::WrittenStatus(name, error));
}

std::string Station::SnapshotPath() {
  if (CurrentInputPath.empty()) CurrentInputPath = exports::kDefaultSnapshotInput;
  return exports::SnapshotOutputName(ImagePath, CurrentInputPath);
}

void Station::TakeSnapshot(exports::SnapshotWindow& window, exports::TitledMessageBox& box) {
  exports::SaveWindowSnapshot(SnapshotPath(), window, pump_, view_, box);
}

}  // namespace orvante::shell
