#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "presentation/chart_model.h"

class QCPBarsGroup;

namespace orvante::presentation {

class ChartPlot;

// What the chart draws now, read back from the plot for tests and benchmarks.
struct ChartSettings {
  int rows = 0;
  bool bars = true;
  std::vector<std::vector<double>> values;  // values[k][i]: series k, row i + 1
  std::vector<int> pen_widths;              // pixels
  std::vector<QColor> colours;
  std::vector<QString> legend_texts;
  bool legend_visible = false;
  // Where the legend and the plotted area lie in the chart, in pixels.
  QRect legend_rect;
  QRect data_rect;
  // Labels placed by the plot itself, or one every n-th row.
  bool automatic_labels = true;
  // Tick positions (rows, 1-based) and their labels as last drawn.
  std::vector<double> ticks;
  std::vector<QString> tick_labels;
  // The limit zones drawn behind the data, and the values of their lines.
  int limit_bands = 0;
  std::vector<double> limit_lines;
};

// The value chart: draws a ChartModel as bars or lines over the records.
class ChartView : public QWidget {
  Q_OBJECT

 public:
  // Pen width in pixels of the thick line chart.
  static constexpr int kThickPixels = 3;

  explicit ChartView(QWidget* parent = nullptr);
  ~ChartView() override;

  // Rebuilds the whole chart from the model, drawn at the chart's next paint; an empty model
  // clears it.
  void Show(ChartModel model);

  ChartSettings Settings() const;

  // The receive time and value of the bar or line point under pos (chart coordinates), as
  // the chart's tooltip shows it; empty when pos is on no record.
  QString ReadoutAt(QPoint pos) const;

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Places the plot's parts (axes, ticks, legend) for the present chart and size, if a
  // change since they were last placed moved them.
  void LayOut() const;

  ChartPlot* plot_;
  QCPBarsGroup* bars_group_;
  bool automatic_labels_ = true;
  mutable bool layout_owed_ = true;
  int limit_bands_ = 0;
  std::vector<double> limit_lines_;
  std::vector<std::string> row_times_;  // of each row, for the readout
};

}  // namespace orvante::presentation
