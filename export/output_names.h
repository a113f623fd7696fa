#pragma once

#include <span>
#include <string>
#include <string_view>

namespace orvante::exports {

// Input path used by the text report when no file has been opened.
inline constexpr std::string_view kDefaultReportInput = "orvante.tlm";
// Input path used by the snapshot when no file has been opened.
inline constexpr std::string_view kDefaultSnapshotInput = "kv4_screenshot.bmp";

// The part of path after its last "/" (all of it when there is none).
std::string_view BaseName(std::string_view path);

// path with the extension of its file name (the text from the last "." of the name on)
// replaced by extension, which starts with "."; appended when the name has no ".".
// Dots in folder names are left alone.
std::string ReplaceExtension(std::string_view path, std::string_view extension);

// Whether name is one of files: the same text, or another path to the same file.
bool IsOneOfFiles(std::string_view name, std::span<const std::string> files);

// Name of the CSV export of input_path. When that would be input_path itself (a
// SatNOGS export has the extension ".csv") or another file of imported, the files read by
// the last import, the name is "<stem>_decoded.csv" instead.
std::string CsvOutputName(std::string_view input_path, std::span<const std::string> imported = {});

// The name of an export that is never written over a file of the last import.
struct OutputName {
  std::string name;
  // The name it would have had, when that is a file of the import; empty otherwise.
  std::string imported_name;
};

// Text after the status of an export written under another name: ", not over the imported
// <imported_name>"; empty when the name is the usual one.
std::string NotOverImportText(const OutputName& name);

// Name of the text report of input_path.
std::string ReportOutputName(std::string_view input_path);
// The same, or "<stem>_report.tlm" when that is a file of imported (a capture file named
// "pass.tlm").
OutputName ReportOutputName(std::string_view input_path, std::span<const std::string> imported);

// Snapshot picture: image_path (a folder prefix, normally ending in "/") followed by the
// base name of input_path with its extension replaced by ".png".
std::string SnapshotOutputName(std::string_view image_path, std::string_view input_path);
// The same, or "<stem>_snapshot.png" when that is a file of imported.
OutputName SnapshotOutputName(std::string_view image_path, std::string_view input_path,
                              std::span<const std::string> imported);

}  // namespace orvante::exports
