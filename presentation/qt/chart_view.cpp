#include "presentation/qt/chart_view.h"

#include <qcustomplot.h>

#include <QCoreApplication>
#include <QHelpEvent>
#include <QImage>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "presentation/qt/chart_bars.h"
#include "presentation/qt/latin1.h"
#include "presentation/qt/limit_bands.h"

namespace orvante::presentation {
namespace {

constexpr double kBarWidth = 0.8;  // of one row, shared by the bars of a row
constexpr int kAutomaticTickCount = 8;
// How near, in pixels, the pointer must come to a line point for its readout.
constexpr double kPointReach = 6.0;

QColor ToColour(Rgb rgb) {
  return QColor(rgb.red, rgb.green, rgb.blue);
}

int PenPixels(int line_width) {
  return line_width >= ChartModel::kThickLine ? ChartView::kThickPixels : 1;
}

// Labels chosen by the plot: a readable whole-number step of rows, each tick labelled with
// its row's label.
class RowLabelTicker : public QCPAxisTicker {
 public:
  explicit RowLabelTicker(std::vector<std::string> labels) : labels_(std::move(labels)) {
    setTickCount(kAutomaticTickCount);
    setTickOrigin(1.0);
  }

 protected:
  double getTickStep(const QCPRange& range) override {
    return std::max(1.0, std::round(QCPAxisTicker::getTickStep(range)));
  }
  int getSubTickCount(double) override { return 0; }
  QString getTickLabel(double tick, const QLocale&, QChar, int) override {
    const auto row = std::lround(tick);
    if (row < 1 || row > static_cast<long>(labels_.size())) return {};
    return Latin1(labels_[static_cast<std::size_t>(row - 1)]);
  }

 private:
  // Of every row, made text only for the rows the plot labels.
  std::vector<std::string> labels_;
};

// Draws one layer of a plot: the plot's own step of its replot, reached through a class
// derived from the layer's.
class LayerDrawing : public QCPLayer {
 public:
  static void Draw(QCPLayer& layer, QCPPainter& painter) { (layer.*&LayerDrawing::draw)(&painter); }
};

}  // namespace

// The plot, drawn by the chart straight onto the window at each paint of the chart: the plot
// widget itself is never shown, and its paint buffer (a pixmap of the chart's size, filled at
// each replot and copied onto the window at each paint) is never made.
class ChartPlot : public QCustomPlot {
 public:
  explicit ChartPlot(QWidget* parent) : QCustomPlot(parent) {}

  // Draws the plot, laid out (LayOut), with painter, pixel for pixel as its paint event
  // shows its buffer: the background, then every layer. The legend's box is see-through: drawn
  // straight onto the background, its text would blend a shade differently than when the box and
  // its text are first drawn onto nothing and then laid over the background, as from the buffer; so
  // the legend's layer is drawn so, through an image of the legend's size.
  void DrawOnto(QCPPainter& painter, qreal pixel_ratio) {
    if (mBackgroundBrush.style() != Qt::NoBrush) painter.fillRect(mViewport, mBackgroundBrush);
    drawBackground(&painter);
    for (int i = 0; i < layerCount(); ++i) {
      QCPLayer& each = *layer(i);
      if (!each.visible()) continue;
      if (&each != legend->layer()) {
        LayerDrawing::Draw(each, painter);
        continue;
      }
      if (!legend->realVisibility()) continue;
      // The box's outline lies on its right and bottom edges, a pixel out of its rectangle.
      const QRect box = legend->outerRect().adjusted(-1, -1, 1, 1) & mViewport;
      QImage image(box.size() * pixel_ratio, QImage::Format_ARGB32_Premultiplied);
      image.setDevicePixelRatio(pixel_ratio);
      image.fill(Qt::transparent);
      {
        QCPPainter legend_painter(&image);
        legend_painter.translate(-box.topLeft());
        LayerDrawing::Draw(each, legend_painter);
      }
      painter.drawImage(box.topLeft(), image);
    }
  }

  void LayOut() { updateLayout(); }
};

ChartView::ChartView(QWidget* parent)
    : QWidget(parent), plot_(new ChartPlot(this)), bars_group_(new QCPBarsGroup(plot_)) {
  plot_->hide();
  // The plot's background covers the whole chart. The mouse stays with the chart, as it
  // stayed with the plot when it was shown.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoMousePropagation);
  plot_->setNotAntialiasedElements(QCP::aeAll);
  plot_->setPlottingHint(QCP::phCacheLabels, true);
  plot_->setBackground(QBrush(QColor(240, 240, 240)));
  // The chart draws nothing on the plot's overlay layer (a buffered one by default, for
  // drawing over a plot without redrawing it): as a logical layer it shares the paint buffer
  // of the layers under it, should the plot ever draw into its own buffers (a replot, or a
  // grab of the plot widget itself).
  plot_->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
  bars_group_->setSpacingType(QCPBarsGroup::stAbsolute);
  bars_group_->setSpacing(0);
  plot_->legend->setVisible(false);  // until a chart has series to name
  plot_->legend->setBrush(QColor(255, 255, 255, 200));
  // The legend sits in its own row under the axis, at the left, so it never hides a bar;
  // an empty element to its right takes the rest of the row.
  auto* legend_row = new QCPLayoutGrid;
  plot_->axisRect()->insetLayout()->take(plot_->legend);
  plot_->plotLayout()->addElement(1, 0, legend_row);
  plot_->plotLayout()->setRowStretchFactor(1, 0.001);
  plot_->plotLayout()->setRowSpacing(0);
  legend_row->setMargins(QMargins(4, 0, 4, 2));
  legend_row->addElement(0, 0, plot_->legend);
  legend_row->addElement(0, 1, new QCPLayoutElement(plot_));
  legend_row->setColumnStretchFactor(0, 0.001);
  legend_row->setColumnStretchFactor(1, 1.0);
  plot_->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
  plot_->legend->setMargins(QMargins(3, 1, 3, 1));
  // Plain numbers on the value axis, as many digits as the values carry.
  plot_->yAxis->setNumberFormat(QStringLiteral("g"));
  plot_->yAxis->setNumberPrecision(10);
  plot_->xAxis->setSubTicks(false);
  plot_->xAxis->grid()->setVisible(false);
  // The plot queues a replot of itself when made, into a buffer the chart never shows.
  QCoreApplication::removePostedEvents(plot_, QEvent::MetaCall);
}

ChartView::~ChartView() = default;

void ChartView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    plot_->setFont(font());
    for (QCPAxis* axis : plot_->axisRect()->axes()) {
      axis->setTickLabelFont(font());
      axis->setLabelFont(font());
    }
    plot_->legend->setFont(font());
    layout_owed_ = true;
    update();
  }
  QWidget::changeEvent(event);
}

void ChartView::resizeEvent(QResizeEvent* event) {
  plot_->setGeometry(0, 0, event->size().width(), event->size().height());
  layout_owed_ = true;
  QWidget::resizeEvent(event);
}

void ChartView::paintEvent(QPaintEvent*) {
  // A paint of an unchanged chart (a control beside it repainted) lays nothing out again.
  LayOut();
  QCPPainter painter(this);
  plot_->DrawOnto(painter, devicePixelRatioF());
}

void ChartView::LayOut() const {
  // The chart's size, even before its resize event (a window not shown yet).
  if (plot_->viewport() != rect()) {
    plot_->setViewport(rect());
    layout_owed_ = true;
  }
  if (!layout_owed_) return;
  layout_owed_ = false;
  plot_->LayOut();
}

void ChartView::Show(ChartModel model) {
  plot_->clearPlottables();
  plot_->clearItems();
  const int rows = model.rows;
  const auto series_count = static_cast<int>(model.series.size());

  // Kept as they come: a thousand rows' times and labels become text only when shown.
  row_times_ = std::move(model.row_times);
  automatic_labels_ = model.label_spacing <= 0;
  if (automatic_labels_) {
    plot_->xAxis->setTicker(
        QSharedPointer<QCPAxisTicker>(new RowLabelTicker(std::move(model.row_labels))));
    plot_->xAxis->setTickLabelRotation(0);
  } else {
    QSharedPointer<QCPAxisTickerText> ticker(new QCPAxisTickerText);
    for (int row = 1; row <= rows; row += model.label_spacing) {
      ticker->addTick(row, Latin1(model.row_labels[static_cast<std::size_t>(row - 1)]));
    }
    plot_->xAxis->setTicker(ticker);
    // About fifty labels: only upright do they fit side by side.
    plot_->xAxis->setTickLabelRotation(-90);
  }

  QVector<double> keys(rows);
  for (int i = 0; i < rows; ++i)
    keys[i] = i + 1;
  const double bar_width = kBarWidth / std::max(series_count, 1);
  for (int k = 0; k < series_count && rows > 0; ++k) {
    const auto& source = model.series[static_cast<std::size_t>(k)];
    const QVector<double> values(source.begin(), source.end());
    const QColor colour = k < static_cast<int>(model.colours.size())
                              ? ToColour(model.colours[static_cast<std::size_t>(k)])
                              : QColor(Qt::black);
    const QString name = k < static_cast<int>(model.legend_texts.size())
                             ? QString::fromLatin1(model.legend_texts[static_cast<std::size_t>(k)])
                             : QString();
    // Only the first series carries the chosen line width.
    const int pen_pixels = k == 0 ? PenPixels(model.line_width) : 1;
    if (model.type == ChartModel::Type::Bars) {
      auto* bars = new ChartBars(plot_->xAxis, plot_->yAxis);
      bars->setWidth(bar_width);
      bars->setPen(QPen(colour.darker(130), pen_pixels));
      bars->setBrush(colour);
      if (series_count > 1) bars->setBarsGroup(bars_group_);
      bars->setData(keys, values, true);
      bars->setName(name);
    } else {
      QCPGraph* graph = plot_->addGraph();
      graph->setPen(QPen(colour, pen_pixels));
      graph->setData(keys, values, true);
      graph->setName(name);
    }
  }

  plot_->xAxis->setRange(0.5, rows + 0.5);
  plot_->yAxis->rescale(true);
  const QCPRange value_range = plot_->yAxis->range();
  const double margin = std::max(value_range.size() * 0.05, 0.5);
  plot_->yAxis->setRange(value_range.lower - margin, value_range.upper + margin);
  const DrawnLimits limits =
      rows > 0 ? DrawLimitBands(*plot_->xAxis, *plot_->yAxis, model.limit_bands) : DrawnLimits();
  limit_bands_ = limits.bands;
  limit_lines_ = limits.lines;
  // An empty history gives no series, and an empty legend box would only look broken.
  plot_->legend->setVisible(plot_->legend->itemCount() > 0);
  plot_->plotLayout()->element(1, 0)->setVisible(plot_->legend->visible());
  // What the chart reports is laid out first (LayOut).
  layout_owed_ = true;
  update();
}

ChartSettings ChartView::Settings() const {
  LayOut();
  ChartSettings settings;
  settings.automatic_labels = automatic_labels_;
  settings.limit_bands = limit_bands_;
  settings.limit_lines = limit_lines_;
  settings.legend_visible = plot_->legend->visible();
  settings.legend_rect = plot_->legend->outerRect();
  settings.data_rect = plot_->axisRect()->rect();
  for (int k = 0; k < plot_->plottableCount(); ++k) {
    QCPAbstractPlottable* plottable = plot_->plottable(k);
    std::vector<double> values;
    if (auto* bars = qobject_cast<QCPBars*>(plottable)) {
      for (const QCPBarsData& point : *bars->data())
        values.push_back(point.value);
      settings.colours.push_back(bars->brush().color());
    } else if (auto* graph = qobject_cast<QCPGraph*>(plottable)) {
      settings.bars = false;
      for (const QCPGraphData& point : *graph->data())
        values.push_back(point.value);
      settings.colours.push_back(graph->pen().color());
    }
    settings.rows = static_cast<int>(values.size());
    settings.values.push_back(std::move(values));
    settings.pen_widths.push_back(plottable->pen().width());
    settings.legend_texts.push_back(plottable->name());
  }
  for (const double tick : plot_->xAxis->tickVector())
    settings.ticks.push_back(tick);
  for (const QString& label : plot_->xAxis->tickVectorLabels())
    settings.tick_labels.push_back(label);
  return settings;
}

bool ChartView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString readout = ReadoutAt(help->pos());
    if (!readout.isEmpty()) {
      QToolTip::showText(help->globalPos(), readout, this);
      return true;
    }
  }
  return QWidget::event(event);
}

QString ChartView::ReadoutAt(QPoint pos) const {
  LayOut();
  if (!plot_->axisRect()->rect().contains(pos)) return {};
  for (int k = 0; k < plot_->plottableCount(); ++k) {
    QCPAbstractPlottable* plottable = plot_->plottable(k);
    QVariant details;
    if (plottable->selectTest(pos, false, &details) < 0) continue;
    const QCPDataSelection selection = details.value<QCPDataSelection>();
    if (selection.isEmpty()) continue;
    const int index = selection.dataRange(0).begin();
    double key = 0.0;
    double value = 0.0;
    if (auto* bars = qobject_cast<QCPBars*>(plottable)) {
      if (index >= bars->dataCount()) continue;
      key = bars->dataMainKey(index);
      value = bars->dataMainValue(index);
    } else if (auto* graph = qobject_cast<QCPGraph*>(plottable)) {
      if (index >= graph->dataCount()) continue;
      key = graph->dataMainKey(index);
      value = graph->dataMainValue(index);
      // A line answers only near its points, not along the segments between them.
      const QPointF point(graph->keyAxis()->coordToPixel(key),
                          graph->valueAxis()->coordToPixel(value));
      if (QLineF(point, QPointF(pos)).length() > kPointReach) continue;
    } else {
      continue;
    }
    const long row = std::lround(key);
    if (row < 1 || row > static_cast<long>(row_times_.size())) continue;
    QString text = Latin1(row_times_[static_cast<std::size_t>(row - 1)]) + QStringLiteral(" UTC\n");
    if (!plottable->name().isEmpty()) text += plottable->name() + QStringLiteral(": ");
    return text + QString::number(value, 'g', 10);
  }
  return {};
}

}  // namespace orvante::presentation
