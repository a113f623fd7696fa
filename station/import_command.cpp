/*
 * Converts between a list of full paths and the dialog's name buffer text. A single path stands
 * alone, while several become the first path's folder followed by NUL-separated bare names.
 * PathsFromNameBuffer reverses this by joining the folder to each name.
 */
#include "station/import_command.h"

#include <algorithm>

namespace orvante::station {
namespace {

constexpr char kSeparator = '/';

}  // namespace

std::string NameBufferText(const std::vector<std::string>& paths) {
  // A single path stays whole, so the two forms differ only for two or more paths.
  if (paths.size() == 1) return paths.front();
  if (paths.empty()) return {};
  const std::string& first = paths.front();
  const auto cut = first.rfind(kSeparator);
  std::string text = cut == std::string::npos ? std::string() : first.substr(0, cut);
  // For "/a.kss" the cut is at 0 and the folder would be empty, so the root separator is kept
  // instead.
  if (text.empty() && cut == 0) text.push_back(kSeparator);
  for (const std::string& path : paths) {
    const auto name_start = path.rfind(kSeparator);
    text.push_back('\0');
    text.append(name_start == std::string::npos ? path : path.substr(name_start + 1));
  }
  return text;
}

std::vector<std::string> PathsFromNameBuffer(std::string_view text) {
  const auto first_nul = text.find('\0');
  if (first_nul == std::string_view::npos) return {std::string(text)};
  std::string folder(text.substr(0, first_nul));
  // For example, "/data\0a\0b" gives "/data/a" and "/data/b", and the root "/" does not get a
  // second separator.
  if (folder.empty() || folder.back() != kSeparator) folder.push_back(kSeparator);
  std::vector<std::string> paths;
  std::size_t start = first_nul + 1;
  // The <= test reads a last name with no closing NUL, and the end > start test skips the empty
  // pieces left by doubled NULs.
  while (start <= text.size()) {
    auto end = text.find('\0', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) paths.push_back(folder + std::string(text.substr(start, end - start)));
    start = end + 1;
  }
  return paths;
}

}  // namespace orvante::station
