#include "presentation/qt/chart_view.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QImage>
#include <cmath>
#include <string>
#include <vector>

#include "presentation/qt/tests/differing_pixels.h"

namespace orvante::presentation {
namespace {

// A chart of `rows` records of `series` fields, wave-like values.
ChartModel Chart(int rows, int series, ChartModel::Type type, int label_spacing) {
  ChartModel model;
  model.rows = rows;
  model.columns = series;
  model.type = type;
  model.label_spacing = label_spacing;
  model.line_width = type == ChartModel::Type::Lines ? ChartModel::kThickLine : 1;
  const Rgb colours[] = {{70, 130, 180}, {34, 139, 34}, {176, 48, 96}};
  for (int k = 0; k < series; ++k) {
    std::vector<double> values;
    for (int i = 0; i < rows; ++i)
      values.push_back(100.0 * std::sin(i * 0.3 + k) + 20.0 * k);
    model.series.push_back(values);
    model.colours.push_back(colours[k]);
    model.legend_texts.push_back("Field " + std::to_string(k + 1));
  }
  for (int i = 0; i < rows; ++i) {
    const std::string time =
        "10:" + std::to_string(10 + i / 60) + ":" + std::to_string(10 + i % 50);
    model.row_labels.push_back(time);
    model.row_times.push_back("2022-02-14 " + time);
  }
  return model;
}

// The chart draws its plot straight onto the window; the plot widget, never shown by the
// chart, draws the same chart through its paint buffer. Each chart is compared pixel for
// pixel with the plot's own drawing: see-through legend and limit zones, rotated and
// automatic labels, bars, lines and an empty chart.
TEST(ChartViewTest, DrawsTheSamePixelsAsThePlotThroughItsBuffer) {
  struct Case {
    const char* name;
    ChartModel model;
  };
  ChartModel zoned = Chart(1000, 1, ChartModel::Type::Bars, 20);
  zoned.limit_bands = {{-1e300, -80.0, Severity::Red},
                       {-80.0, -50.0, Severity::Yellow},
                       {60.0, 90.0, Severity::Yellow},
                       {90.0, 1e300, Severity::Red}};
  ChartModel zoned_lines = Chart(40, 1, ChartModel::Type::Lines, 0);
  zoned_lines.limit_bands = zoned.limit_bands;
  const Case cases[] = {
      {"empty", ChartModel()},
      {"bars with limit zones", zoned},
      {"lines with limit zones", zoned_lines},
      {"group of bars", Chart(40, 3, ChartModel::Type::Bars, 0)},
      {"group of lines", Chart(1000, 3, ChartModel::Type::Lines, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChartView chart;
    chart.resize(705, 305);
    chart.Show(c.model);
    const QImage drawn = chart.grab().toImage();
    auto* plot = chart.findChild<QCustomPlot*>();
    ASSERT_NE(plot, nullptr);
    const QImage buffered = plot->grab().toImage();
    ASSERT_EQ(drawn.size(), buffered.size());
    EXPECT_EQ(DifferingPixels(drawn, buffered), 0);
    EXPECT_EQ(chart.Settings().legend_visible, !c.model.series.empty());
  }
}

}  // namespace
}  // namespace orvante::presentation
