#include "export/output_names.h"

namespace orvante::exports {

std::string_view BaseName(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string ReplaceExtension(std::string_view path, std::string_view extension) {
  const std::size_t name_start = path.size() - BaseName(path).size();
  const auto dot = path.rfind('.');
  const std::size_t stem_end =
      dot != std::string_view::npos && dot >= name_start ? dot : path.size();
  std::string name(path.substr(0, stem_end));
  name += extension;
  return name;
}

std::string CsvOutputName(std::string_view input_path) {
  std::string name = ReplaceExtension(input_path, ".csv");
  if (name == input_path) name = ReplaceExtension(input_path, "_decoded.csv");
  return name;
}

std::string ReportOutputName(std::string_view input_path) {
  return ReplaceExtension(input_path, ".tlm");
}

std::string SnapshotOutputName(std::string_view image_path, std::string_view input_path) {
  std::string name(image_path);
  name += ReplaceExtension(BaseName(input_path), ".png");
  return name;
}

}  // namespace orvante::exports
