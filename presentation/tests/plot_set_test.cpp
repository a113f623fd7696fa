/*
 * Tests the plot set text format. PlotSetText writes a set as CR LF lines under a versioned header
 * line. ParsePlotSet reads that text back into an equal set, or returns nothing and fills an error
 * that names the line. PlotSetFileName turns a set's name into a file name. The bad-file cases pin
 * each error message word for word, so any change to a message must change this table too.
 */
#include "presentation/plot_set.h"

#include <gtest/gtest.h>

#include <string>

namespace orvante::presentation {
namespace {

// Three graphs, the middle one empty, with fields at both ends of the allowed 0 to 136 range, so
// the round trip covers an empty graph and both limits.
PlotSet SavedPowerSet() {
  PlotSet set;
  set.name = "Power; pass 3 (UHF)";
  set.range = RangePreset::LastWeek;
  set.graphs = {
      {{{53, PlotTrace::Style::Lines}, {52, PlotTrace::Style::Points}}},
      {},
      {{{0, PlotTrace::Style::Lines}, {136, PlotTrace::Style::Lines}}},
  };
  return set;
}

TEST(PlotSetFile, SavedAndReadBack) {
  const std::string text = PlotSetText(SavedPowerSet());
  // LastWeek is written as "7d". Each graph is a "graph" line followed by its trace lines, so the
  // empty graph shows as two "graph" lines in a row.
  EXPECT_EQ(text,
            "ORVANTE plot set 1\r\nname=Power; pass 3 (UHF)\r\nrange=7d\r\n"
            "graph\r\ntrace=53 lines\r\ntrace=52 points\r\ngraph\r\n"
            "graph\r\ntrace=0 lines\r\ntrace=136 lines\r\n");
  std::string error;
  // The error text is printed only when the comparison fails.
  EXPECT_EQ(ParsePlotSet(text, error), SavedPowerSet()) << error;

  // Edited by hand with LF line ends and blank lines.
  std::string unix_text;
  // Dropping every CR gives an LF-only file; the two extra newlines check that trailing blank
  // lines are skipped.
  for (const char c : text) {
    if (c != '\r') unix_text += c;
  }
  EXPECT_EQ(ParsePlotSet(unix_text + "\n\n", error), SavedPowerSet()) << error;

  PlotSet broken_name = SavedPowerSet();
  broken_name.name = "two\r\nlines";
  // The CR and the LF each come back as one space, so a name can never break the file into extra
  // lines.
  EXPECT_EQ(ParsePlotSet(PlotSetText(broken_name), error)->name, "two  lines");
}

TEST(PlotSetFile, BadFilesAreNamedNotTrusted) {
  const std::string head = "ORVANTE plot set 1\r\nname=x\r\nrange=1d\r\n";
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"", "line 0: the file is empty"},
      {"ORVANTE plot set 2\r\n", "line 1: not a plot set file"},
      {std::string("\x89PNG\r\n\x1a\n\0\0", 10), "line 1: not a plot set file"},
      {"ORVANTE plot set 1\r\nrange=1d\r\n", "no name line"},
      {"ORVANTE plot set 1\r\nname=x\r\n", "no range line"},
      {head + "range=2d\r\n", "line 4: unknown range '2d'"},
      {head + "trace=3 lines\r\n", "line 4: a trace before the first graph"},
      {head + "graph\r\ntrace=137 lines\r\n",
       "line 5: a trace needs a field from 0 to 136 and lines or points"},
      {head + "graph\r\ntrace=-1 lines\r\n",
       "line 5: a trace needs a field from 0 to 136 and lines or points"},
      {head + "graph\r\ntrace=12 bars\r\n",
       "line 5: a trace needs a field from 0 to 136 and lines or points"},
      {head + "graph\r\ntrace=99999999999999999999 lines\r\n",
       "line 5: a trace needs a field from 0 to 136 and lines or points"},
      {head + "graph\r\ntrace=12\r\n",
       "line 5: a trace needs a field from 0 to 136 and lines or points"},
      {head + "name=y\r\n", "line 4: a second name"},
      {head + "colour=red\r\n", "line 4: unknown line"},
      {"ORVANTE plot set 1\r\nname=" + std::string(201, 'n') + "\r\n",
       "line 2: the name is too long"},
  };
  // Each case must both fail and give exactly its message; the input is printed when either check
  // fails.
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParsePlotSet(c.text, error).has_value()) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }

  std::string many_graphs = head, many_traces = head + "graph\r\n", error;
  for (int k = 0; k < 17; ++k) {
    many_graphs += "graph\r\n";
    many_traces += "trace=1 lines\r\n";
  }
  EXPECT_FALSE(ParsePlotSet(many_graphs, error).has_value());
  EXPECT_EQ(error, "line 20: more than 16 graphs");
  EXPECT_FALSE(ParsePlotSet(many_traces, error).has_value());
  EXPECT_EQ(error, "line 21: more than 16 traces in a graph");
}

TEST(PlotSetFile, FileNamesStayInTheirFolder) {
  EXPECT_EQ(PlotSetFileName("Power 2"), "Power 2.plotset");
  // The leading dot and each slash become '_' while the later dot stays, so the result neither
  // leaves the folder nor starts with a dot.
  EXPECT_EQ(PlotSetFileName("../etc/passwd"), "_._etc_passwd.plotset");
  EXPECT_EQ(PlotSetFileName(".hidden"), "_hidden.plotset");
  // An empty name still gets a base name, "_".
  EXPECT_EQ(PlotSetFileName(""), "_.plotset");
  // A backslash, a colon and a byte above 0x7F each become one '_'.
  EXPECT_EQ(PlotSetFileName("a\\b:c\xE9"), "a_b_c_.plotset");
}

}  // namespace
}  // namespace orvante::presentation
