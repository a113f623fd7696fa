/*
 * Writes the station's outputs: a CSV file from the history, a text report from the cell texts and
 * a window snapshot. Each output is named after the current input path and the imported files, and
 * its outcome goes to the status line. The CSV needs an input file. The report and the snapshot
 * put a default name into CurrentInputPath, which then stays there.
 */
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
  const std::string name = exports::CsvOutputName(CurrentInputPath, imported_files_);
  // An empty error string means the file was written.
  const std::string error = exports::WriteFileSafely(name, exports::CsvContent(history_));
  view_.SetStatus(exports::WrittenStatus(name, error));
}

void Station::WriteTlmFile() {
  if (CurrentInputPath.empty()) CurrentInputPath = exports::kDefaultReportInput;
  const exports::OutputName name = exports::ReportOutputName(CurrentInputPath, imported_files_);
  const std::string error = exports::WriteFileSafely(name.name, exports::TextReport(cell_texts_));
  // The note about not overwriting an import is added only after a successful write.
  view_.SetStatus(exports::WrittenStatus(name.name, error) +
                  (error.empty() ? exports::NotOverImportText(name) : std::string()));
}

exports::OutputName Station::SnapshotName() {
  if (CurrentInputPath.empty()) CurrentInputPath = exports::kDefaultSnapshotInput;
  return exports::SnapshotOutputName(ImagePath, CurrentInputPath, imported_files_);
}

void Station::TakeSnapshot(exports::SnapshotWindow& window, exports::TitledMessageBox& box) {
  const exports::OutputName name = SnapshotName();
  exports::SaveWindowSnapshot(name.name, window, pump_, view_, box,
                              exports::NotOverImportText(name));
}

}  // namespace orvante::shell
