/*
 * Writes a plot set as line-based text and reads such text back. The reader checks the header line
 * and then takes name, range, graph and trace lines in any order. Each trace goes into the last
 * graph opened. The reader stops at the first bad line and reports it with its number. It also
 * derives a file name from a set's name.
 */
#include "presentation/plot_set.h"

#include <charconv>

namespace orvante::presentation {
namespace {

constexpr std::string_view kFirstLine = "ORVANTE plot set 1";
constexpr std::size_t kMaxNameLength = 200;

bool StartsWith(std::string_view text, std::string_view head) {
  // substr clamps at the end, so text shorter than head never matches.
  return text.substr(0, head.size()) == head;
}

// "53 lines" or "53 points".
std::optional<PlotTrace> ParseTrace(std::string_view text) {
  // The field and the style are split at the first blank, so "53  lines" leaves " lines" and is
  // refused.
  const auto blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::string_view number = text.substr(0, blank), style = text.substr(blank + 1);
  PlotTrace trace;
  const auto [end, error] =
      std::from_chars(number.data(), number.data() + number.size(), trace.field);
  // The whole number must be digits. "-1" parses but is below 0, and "5x" ends early.
  if (error != std::errc() || end != number.data() + number.size() || trace.field < 0 ||
      trace.field >= decoding::FieldCount) {
    return std::nullopt;
  }
  if (style == "lines") {
    trace.style = PlotTrace::Style::Lines;
  } else if (style == "points") {
    trace.style = PlotTrace::Style::Points;
  } else {
    return std::nullopt;
  }
  return trace;
}

}  // namespace

std::string PlotSetText(const PlotSet& set) {
  std::string text(kFirstLine);
  text += "\r\nname=";
  for (const char c : set.name)
    text += c == '\r' || c == '\n' ? ' ' : c;
  text += "\r\nrange=";
  text += RangePresetKey(set.range);
  text += "\r\n";
  for (const PlotGraph& graph : set.graphs) {
    text += "graph\r\n";
    for (const PlotTrace& trace : graph.traces) {
      text += "trace=";
      text += std::to_string(trace.field);
      // Any style other than Points is written as lines.
      text += trace.style == PlotTrace::Style::Points ? " points\r\n" : " lines\r\n";
    }
  }
  return text;
}

std::optional<PlotSet> ParsePlotSet(std::string_view text, std::string& error) {
  PlotSet set;
  bool named = false, ranged = false;
  int number = 0;
  const auto fail = [&](const std::string& reason) {
    error = "line " + std::to_string(number) + ": " + reason;
    return std::nullopt;
  };
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A final LF leaves the text empty, so it adds no empty last line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    if (number == 1) {
      if (line != kFirstLine) return fail("not a plot set file");
    } else if (StartsWith(line, "name=")) {
      if (named) return fail("a second name");
      // The name is counted after "name="; 200 characters pass, 201 fail.
      if (line.size() - 5 > kMaxNameLength) return fail("the name is too long");
      set.name = line.substr(5);
      named = true;
    } else if (StartsWith(line, "range=")) {
      const auto preset = RangePresetOfKey(line.substr(6));
      if (!preset) return fail("unknown range '" + std::string(line.substr(6)) + "'");
      // A later range line replaces an earlier one.
      set.range = *preset;
      ranged = true;
    } else if (line == "graph") {
      if (set.graphs.size() == kMaxGraphs) return fail("more than 16 graphs");
      set.graphs.emplace_back();
    } else if (StartsWith(line, "trace=")) {
      if (set.graphs.empty()) return fail("a trace before the first graph");
      const auto trace = ParseTrace(line.substr(6));
      if (!trace) return fail("a trace needs a field from 0 to 136 and lines or points");
      if (set.graphs.back().traces.size() == kMaxTracesPerGraph) {
        return fail("more than 16 traces in a graph");
      }
      set.graphs.back().traces.push_back(*trace);
    } else if (!line.empty()) {
      return fail("unknown line");
    }
  }
  if (number == 0) return fail("the file is empty");
  if (!named || !ranged) {
    // Without either line, the name is reported first, and with no line number.
    error = named ? "no range line" : "no name line";
    return std::nullopt;
  }
  return set;
}

std::string PlotSetFileName(std::string_view name) {
  std::string file;
  for (const char c : name) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == ' ' || c == '-' || c == '_' || (c == '.' && !file.empty());
    file += kept ? c : '_';
  }
  // An empty name still gives a file name: "_.plotset".
  if (file.empty()) file += '_';
  file += kPlotSetExtension;
  return file;
}

}  // namespace orvante::presentation
