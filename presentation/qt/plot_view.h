#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "presentation/limits.h"
#include "presentation/plot_session.h"

class QCustomPlot;
class QMouseEvent;
class QRubberBand;
class QWheelEvent;

namespace orvante::presentation {

// What the plot view draws now, read back for tests.
struct PlotViewSettings {
  int graphs = 0;
  std::vector<int> points;  // drawn points of each trace, graph by graph
  std::vector<double> pen_widths;
  std::vector<QString> tick_labels;  // of the bottom time axis
  std::vector<QString> legend_texts;
  std::vector<int> legend_rows;  // rows of each graph's legend table
  QString readout;
  int limit_bands = 0;  // zones drawn behind the traces, over all graphs
  QRect top_area;       // the top graph's data area in the plot's pixels (empty: no graph)
};

// The plot window's graphs: draws a PlotSession, stacked graphs on one UTC time axis, and
// turns the mouse and keys into its commands: the wheel zooms around the pointer, dragging
// pans, Ctrl+drag zooms into the dragged times, double-click and Home return to the chosen
// span, "+", "-" and the arrows zoom and pan. Moving the pointer shows the readout. While
// Ctrl+dragging, a band (the child "zoomBand") covers the dragged times over every graph;
// Escape drops it without zooming.
class PlotView : public QWidget {
  Q_OBJECT

 public:
  explicit PlotView(PlotSession& session, QWidget* parent = nullptr);
  ~PlotView() override;

  // Rebuilds every graph from the session and draws it now.
  void Redraw();
  // A field's limit zones behind the traces of one value axis of a graph (0 is the top
  // one), as faint bands with a dashed line at each limit (LimitBands gives them from a
  // field's limits); kept, and drawn with each Redraw, until set again (empty: none) or
  // cleared. An axis whose traces are of different fields is best left without.
  void SetLimitBands(std::size_t graph, PlotAxis axis, std::vector<LimitBand> bands);
  void ClearLimitBands();
  PlotViewSettings Settings() const;
  // The plot as a PNG image, or as a PDF (vector) file; false when it cannot be written.
  bool SavePng(const QString& path);
  bool SavePdf(const QString& path);
  // The plot as an SVG (vector) file of the view's size, for reports.
  bool SaveSvg(const QString& path);

 signals:
  // The user moved the visible span: the owner asks the session for a read, then Redraw().
  void SpanChanged();
  // A click (a press and release without dragging) near a sample: that sample's time, the
  // readout's.
  void SampleClicked(double time);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Wheel(QWheelEvent* event);
  void Press(QMouseEvent* event);
  void Move(QMouseEvent* event);
  void Release(QMouseEvent* event);
  void EndBox();
  QRect BandGeometry(double x) const;
  void Show(const TimeSpan& span);
  void ShowReadout(double time);
  double TimeAt(double x) const;
  int Columns() const;

  PlotSession& session_;
  QCustomPlot* plot_;
  bool dragging_ = false;
  bool boxing_ = false;
  QRubberBand* band_;  // shown while boxing_
  double press_x_ = 0;
  TimeSpan press_span_;
  QString readout_;
  std::optional<double> readout_time_;  // where the cursor line stands
  std::map<std::pair<std::size_t, PlotAxis>, std::vector<LimitBand>> limit_bands_;
  int drawn_limit_bands_ = 0;
};

}  // namespace orvante::presentation
