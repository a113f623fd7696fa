/*
 * Saves, loads and lists plot sets kept as files in one folder. Saving goes through
 * WriteFileSafely. Loading checks for a regular file, reads with a size cap and hands the text to
 * ParsePlotSet. Listing loads every file with the plot-set extension and keeps, sorted by name,
 * those that parse.
 */
#include "export/plot_set_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "export/safe_file.h"

namespace orvante::exports {

std::string SavePlotSet(const std::string& folder, const presentation::PlotSet& set) {
  const std::string path =
      (std::filesystem::path(folder) / presentation::PlotSetFileName(set.name)).string();
  const std::string error = WriteFileSafely(path, presentation::PlotSetText(set));
  return error.empty() ? error : path + ": " + error;
}

std::optional<presentation::PlotSet> LoadPlotSet(const std::string& path, std::string& error) {
  std::error_code code;
  if (!std::filesystem::is_regular_file(path, code)) {
    error = path + ": not a file";
    return std::nullopt;
  }
  std::ifstream file(path, std::ios::binary);
  // One byte more than the limit is asked for, so a read that fills the buffer shows the file is
  // too large without reading all of it.
  std::string text(kMaxPlotSetFileBytes + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A short read sets failbit and eofbit but not badbit, so a file smaller than the buffer still
  // counts as read.
  if (file.bad() || !file.is_open()) {
    error = path + ": cannot be read";
    return std::nullopt;
  }
  text.resize(static_cast<std::size_t>(file.gcount()));
  if (text.size() > kMaxPlotSetFileBytes) {
    error = path + ": too large for a plot set";
    return std::nullopt;
  }
  std::string reason;
  auto set = presentation::ParsePlotSet(text, reason);
  if (!set) error = path + ": " + reason;
  return set;
}

std::vector<PlotSetEntry> ListPlotSets(const std::string& folder) {
  std::vector<PlotSetEntry> entries;
  std::error_code code;
  // A missing or unreadable folder sets code and ends the loop at once, giving an empty list.
  for (std::filesystem::directory_iterator it(folder, code), end; !code && it != end;
       it.increment(code)) {
    if (it->path().extension() != presentation::kPlotSetExtension) continue;
    std::string ignored;
    if (auto set = LoadPlotSet(it->path().string(), ignored)) {
      entries.push_back({std::move(set->name), it->path().string()});
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const PlotSetEntry& a, const PlotSetEntry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace orvante::exports
