/*
 * Writes the station's exports: the history as CSV, the text report of the cell texts, and window
 * snapshots. The CSV and report writes go through WriteFileSafely and put the path and any error
 * on the status line. The report and snapshot paths store a default input name in CurrentInputPath
 * when none is set, and that name stays there for later output names.
 */
#include <filesystem>
#include <system_error>

#include "export/csv_export.h"
#include "export/output_names.h"
#include "export/safe_file.h"
#include "export/text_report.h"
#include "settings/folders.h"
#include "station/station.h"

namespace orvante::station {

void Station::WriteCsvFile() {
  // With no input file there is no name to derive the CSV name from, so nothing is written and the
  // status says why.
  if (CurrentInputPath.empty()) {
    view_.SetStatus(exports::kNoInputFile);
    return;
  }
  const std::string name = exports::CsvOutputName(CurrentInputPath, imported_files_);
  const std::string error = exports::WriteFileSafely(name, exports::CsvContent(history_));
  view_.SetStatus(exports::WrittenStatus(name, error));
}

std::string Station::HistoryExportName() const {
  std::string name = capture_folder_.empty() ? std::string() : capture_folder_ + "/";
  if (history_.Count() > 0) {
    // The record at position 1 gives a date prefix of its stamp's first ten characters, taken only
    // when the stamp has that many. An empty history gives the bare name.
    const std::string& stamp = history_.RecordAt(1).RxTimestamp;
    if (stamp.size() >= 10) name += stamp.substr(0, 10) + "_";
  }
  return name + "orvante_history.csv";
}

void Station::ExportHistoryCsv(const std::string& path) {
  const std::string error = exports::WriteFileSafely(path, exports::CsvContent(history_));
  view_.SetStatus(exports::WrittenStatus(path, error));
}

void Station::WriteTlmFile() {
  // The default input name stays in CurrentInputPath after this call.
  if (CurrentInputPath.empty()) CurrentInputPath = exports::kDefaultReportInput;
  const exports::OutputName name = exports::ReportOutputName(CurrentInputPath, imported_files_);
  const std::string error = exports::WriteFileSafely(name.name, exports::TextReport(cell_texts_));
  // Without an input file the name is relative: the status line says where it went.
  std::error_code ignored;
  // If the path cannot be made absolute, full_path is empty and the bare name is shown instead.
  const std::filesystem::path full_path = std::filesystem::absolute(name.name, ignored);
  view_.SetStatus(
      exports::WrittenStatus(full_path.empty() ? name.name : full_path.string(), error) +
      (error.empty() ? exports::NotOverImportText(name) : std::string()));
}

exports::OutputName Station::SnapshotName() {
  // Same default rule as the report: the snapshot name is then built from the default input name.
  if (CurrentInputPath.empty()) CurrentInputPath = exports::kDefaultSnapshotInput;
  return exports::SnapshotOutputName(ImagePath, CurrentInputPath, imported_files_);
}

void Station::TakeSnapshot(exports::SnapshotWindow& window, exports::TitledMessageBox& box) {
  // Snapshots that go with the captures need that folder as much as a capture does; when it
  // cannot be made, the snapshot's own failure says why.
  if (!capture_folder_.empty() && ImagePath == capture_folder_ + '/')
    settings::CreateFolder(capture_folder_);
  const exports::OutputName name = SnapshotName();
  exports::SaveWindowSnapshot(name.name, window, pump_, view_, box,
                              exports::NotOverImportText(name));
}

}  // namespace orvante::station
