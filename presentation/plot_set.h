#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/telemetry_record.h"
#include "presentation/plot_range.h"

namespace orvante::presentation {

struct PlotTrace {
  enum class Style { Lines, Points };
  decoding::FieldIndex field = 0;
  Style style = Style::Lines;

  bool operator==(const PlotTrace&) const = default;
};

// One graph of the plot window; its traces of one unit share an axis.
struct PlotGraph {
  std::vector<PlotTrace> traces;

  bool operator==(const PlotGraph&) const = default;
};

// The graphs of the plot window, top to bottom, and its range, kept by name.
struct PlotSet {
  std::string name;
  std::vector<PlotGraph> graphs;
  RangePreset range = RangePreset::LastDay;

  bool operator==(const PlotSet&) const = default;
};

// A plot window holds no more than this; a file asking for more is refused.
inline constexpr std::size_t kMaxGraphs = 16;
inline constexpr std::size_t kMaxTracesPerGraph = 16;

// The text of a plot set file, every line ended by CR LF:
//   ORVANTE plot set 1
//   name=Power
//   range=7d
//   graph
//   trace=53 lines
//   trace=54 points
// Fields are numbered from 0, in catalogue order; the range is a RangePresetKey.
std::string PlotSetText(const PlotSet& set);

// The plot set of such a text (lines may also end in LF alone). nullopt and the reason in
// error ("line 4: no field 137") for anything else.
std::optional<PlotSet> ParsePlotSet(std::string_view text, std::string& error);

// The file name a plot set is kept under: its name with every character other than
// letters, digits, blank, "-", "_" and "." replaced by "_", no leading ".", and ".plotset".
std::string PlotSetFileName(std::string_view name);
inline constexpr std::string_view kPlotSetExtension = ".plotset";

}  // namespace orvante::presentation
