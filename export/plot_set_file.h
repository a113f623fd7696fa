#pragma once

#include <optional>
#include <string>
#include <vector>

#include "presentation/plot_set.h"

namespace orvante::exports {

// Plot sets kept as files in a folder, one a file (presentation::PlotSetText), named after
// the set (presentation::PlotSetFileName).

// Writes the set into folder, replacing a set of that file name. The empty text on
// success, the path and the reason otherwise.
std::string SavePlotSet(const std::string& folder, const presentation::PlotSet& set);

// The set in the file at path; nullopt and "<path>: <reason>" in error for a file that
// cannot be read, is larger than kMaxPlotSetFileBytes or is not a plot set.
inline constexpr std::size_t kMaxPlotSetFileBytes = 64 * 1024;
std::optional<presentation::PlotSet> LoadPlotSet(const std::string& path, std::string& error);

struct PlotSetEntry {
  std::string name;  // the set's own name, as the menu shows it
  std::string path;
};

// The sets in folder, in name order; files that are not plot sets are left out. No folder,
// no sets.
std::vector<PlotSetEntry> ListPlotSets(const std::string& folder);

}  // namespace orvante::exports
