#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "decoding/frame_history.h"
#include "presentation/limits.h"
#include "presentation/view.h"

namespace orvante::presentation {

// What a chart shows: one row per record, one series per plotted field.
struct ChartModel {
  enum class Type { Bars, Lines };

  int rows = 0;
  int columns = 0;
  // series[k][i]: value of series k in row i (record i + 1).
  std::vector<std::vector<double>> series;
  // Characters 12 to 19 of each record's receive stamp, fewer or empty for short stamps.
  std::vector<std::string> row_labels;
  // The full receive stamp of each row's record, for the chart's readout.
  std::vector<std::string> row_times;
  std::vector<std::string> legend_texts;
  std::vector<Rgb> colours;  // fill colour of each series
  // Rows per label and per tick; 0 lets the chart place them itself (up to 100 rows).
  int label_spacing = 0;
  Type type = Type::Bars;
  // 1 is the thinnest pen; kThickLine the line chart's thick one.
  int line_width = 1;
  // The field's yellow and red zones, drawn faintly behind the data with a line at each
  // limit; only a chart of one field has them.
  std::vector<LimitBand> limit_bands;

  static constexpr int kThickLine = 30;
};

// The chart of up to three fields over every record of the history: bars or, when
// bar_chart is false, thick lines.
ChartModel BuildChartModel(const decoding::FrameHistory& history,
                           std::initializer_list<decoding::FieldIndex> fields, bool bar_chart);

}  // namespace orvante::presentation
