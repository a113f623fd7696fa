#pragma once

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

// Name of the CSV export of input_path. When that would be input_path itself (a
// SatNOGS export has the extension ".csv"), the name is "<stem>_decoded.csv" instead.
std::string CsvOutputName(std::string_view input_path);

// Name of the text report of input_path.
std::string ReportOutputName(std::string_view input_path);

// Snapshot picture: image_path (a folder prefix, normally ending in "/") followed by the
// base name of input_path with its extension replaced by ".png".
std::string SnapshotOutputName(std::string_view image_path, std::string_view input_path);

}  // namespace orvante::exports
