/*
 * Derives the file names of the CSV, text report and snapshot exports from the input path.
 * ReplaceExtension changes only the extension of the last path part. AvoidingImported keeps
 * swapping in a suffix while the name still matches an imported file, by text or by file identity.
 * It also records the usual name for the status text.
 */
#include "export/output_names.h"

#include <algorithm>
#include <filesystem>

namespace orvante::exports {

std::string_view BaseName(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string ReplaceExtension(std::string_view path, std::string_view extension) {
  // Dots before name_start belong to folders. For "a.b/c", the dot is at 1 and the name starts at
  // 4, so the extension is appended to give "a.b/c.csv".
  const std::size_t name_start = path.size() - BaseName(path).size();
  const auto dot = path.rfind('.');
  const std::size_t stem_end =
      dot != std::string_view::npos && dot >= name_start ? dot : path.size();
  std::string name(path.substr(0, stem_end));
  name += extension;
  return name;
}

bool IsOneOfFiles(std::string_view name, std::span<const std::string> files) {
  return std::any_of(files.begin(), files.end(), [&](const std::string& file) {
    std::error_code ignored;
    // When a path cannot be checked, the error is dropped and the comparison counts as false, so a
    // name not yet on disk matches only by its text.
    return name == file || std::filesystem::equivalent(name, file, ignored);
  });
}

namespace {

// usual, or usual with suffix in place of its extension (again, as long as that is a file
// of imported too).
OutputName AvoidingImported(std::string usual, std::string_view suffix,
                            std::span<const std::string> imported) {
  OutputName name{usual, ""};
  // With "pass.csv" imported, the name becomes "pass_decoded.csv". If that were imported too, the
  // next pass gives "pass_decoded_decoded.csv", while imported_name stays the usual name.
  while (IsOneOfFiles(name.name, imported)) {
    name.imported_name = usual;
    name.name = ReplaceExtension(name.name, suffix);
  }
  return name;
}

}  // namespace

std::string CsvOutputName(std::string_view input_path, std::span<const std::string> imported) {
  std::string name = ReplaceExtension(input_path, ".csv");
  // An input already ending in ".csv" gives back its own path, so the suffix form is used instead.
  if (name == input_path) name = ReplaceExtension(input_path, "_decoded.csv");
  return AvoidingImported(name, "_decoded.csv", imported).name;
}

std::string NotOverImportText(const OutputName& name) {
  return name.imported_name.empty() ? std::string()
                                    : ", not over the imported " + name.imported_name;
}

std::string ReportOutputName(std::string_view input_path) {
  return ReplaceExtension(input_path, ".tlm");
}

OutputName ReportOutputName(std::string_view input_path, std::span<const std::string> imported) {
  return AvoidingImported(ReportOutputName(input_path), "_report.tlm", imported);
}

std::string SnapshotOutputName(std::string_view image_path, std::string_view input_path) {
  std::string name(image_path);
  name += ReplaceExtension(BaseName(input_path), ".png");
  return name;
}

OutputName SnapshotOutputName(std::string_view image_path, std::string_view input_path,
                              std::span<const std::string> imported) {
  return AvoidingImported(SnapshotOutputName(image_path, input_path), "_snapshot.png", imported);
}

}  // namespace orvante::exports
