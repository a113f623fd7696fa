/*
 * Writes a plot series as semicolon-separated text: a header of field captions, then one line per
 * sample in the visible span with its stamp and each trace's value, each line ended by CR LF.
 */
#include "presentation/plot_csv.h"

#include "presentation/browser.h"
#include "presentation/number_text.h"

namespace orvante::presentation {

std::string PlotCsvHeaderLine(std::span<const decoding::FieldIndex> fields) {
  std::string line = "time;";
  for (const decoding::FieldIndex field : fields) {
    line += ChartTitle(field);
    line += ';';
  }
  line += "\r\n";
  return line;
}

std::string PlotCsvContent(const PlotSeries& series, const TimeSpan& visible) {
  std::string content = PlotCsvHeaderLine(series.fields);
  const IndexRange range = VisibleSamples(series.times, visible);
  // A size estimate: about 26 characters for the stamp and its separator and 16 for each value.
  // The string still grows if the lines are longer.
  content.reserve(content.size() + range.size() * (26 + 16 * series.values.size()));
  for (std::size_t k = range.first; k < range.last; ++k) {
    content += StampText(series.times[k]);
    content += ';';
    for (const std::vector<double>& trace : series.values) {
      // Each trace's values must be at least as long as times, since k indexes them without a
      // check.
      AppendGeneralNumberText(content, trace[k]);
      content += ';';
    }
    content += "\r\n";
  }
  return content;
}

}  // namespace orvante::presentation
