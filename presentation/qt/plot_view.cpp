/*
 * Draws a PlotSession as stacked QCustomPlot graphs sharing one time axis, and turns wheel, mouse
 * and key input into span changes on that session. Redraw rebuilds everything from scratch: it
 * clears items, plottables and layout, stacks one axis rectangle per graph, replots once so the
 * rectangles have real pixel widths, then asks the session for lines reduced to that width. Input
 * handlers change the session through Show or Home, call Redraw and emit SpanChanged. Press leaves
 * press_x_, press_span_, dragging_ and boxing_ for Move and Release. ShowReadout sets readout_ and
 * readout_time_ for Redraw to draw, and limit_bands_ persists across redraws.
 */
#include "presentation/qt/plot_view.h"

#include <qcustomplot.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QRubberBand>
#include <QSvgGenerator>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "decoding/field_catalogue.h"
#include "presentation/browser.h"
#include "presentation/qt/latin1.h"
#include "presentation/qt/limit_bands.h"

namespace orvante::presentation {
namespace {

// At least 1.5 px: thinner lines are hard to see on a screen and in a report.
constexpr double kPenWidth = 2;
// Diameter in pixels of the disc marker of a Points trace.
constexpr double kPointSize = 5;
// Upper bound passed to session_.Ticks; the session decides the actual ticks.
constexpr int kMaxTicks = 8;

// Cycled over all traces of all graphs in order; the counter is not reset per graph, so the
// seventh trace reuses the first colour.
const QColor kTraceColours[] = {QColor(31, 119, 180),  QColor(214, 39, 40),  QColor(44, 160, 44),
                                QColor(148, 103, 189), QColor(255, 127, 14), QColor(23, 190, 207)};

// One legend row: the field's title, then last, min, max and mean, separated by wide spaces.
QString LegendText(decoding::FieldIndex field, const TraceStatistics& statistics) {
  return Latin1(ChartTitle(field) + "   last " + LegendValueText(statistics.last) + "   min " +
                LegendValueText(statistics.min) + "   max " + LegendValueText(statistics.max) +
                "   mean " + LegendMeanText(statistics.mean));
}

}  // namespace

// band_ is a child of plot_, so its geometry is in the plot's pixels, the same frame as the axis
// rectangles BandGeometry reads.
PlotView::PlotView(PlotSession& session, QWidget* parent)
    : QWidget(parent),
      session_(session),
      plot_(new QCustomPlot(this)),
      band_(new QRubberBand(QRubberBand::Rectangle, plot_)) {
  plot_->setObjectName(QStringLiteral("plot"));
  band_->setObjectName(QStringLiteral("zoomBand"));
  // Focus goes to the view, not the plot, so keyPressEvent and event receive the keys.
  plot_->setFocusPolicy(Qt::NoFocus);
  setFocusPolicy(Qt::StrongFocus);
  // Tracking on both widgets makes mouseMove arrive with no button held, which the readout needs.
  setMouseTracking(true);
  plot_->setMouseTracking(true);
  plot_->setPlottingHint(QCP::phCacheLabels, true);
  // Each graph has its own legend table.
  plot_->setAutoAddPlottableToLegend(false);
  connect(plot_, &QCustomPlot::mouseWheel, this, &PlotView::Wheel);
  connect(plot_, &QCustomPlot::mousePress, this, &PlotView::Press);
  connect(plot_, &QCustomPlot::mouseMove, this, &PlotView::Move);
  connect(plot_, &QCustomPlot::mouseRelease, this, &PlotView::Release);
  // Double-click returns the session to its home span.
  connect(plot_, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent*) {
    session_.Home();
    Redraw();
    emit SpanChanged();
  });
}

PlotView::~PlotView() = default;

// Pixel width of the top data area, at least 1; before any graph exists, the widget's width. It
// sets how many columns session_.Line reduces a trace to and how far a drag pans.
int PlotView::Columns() const {
  const int count = plot_->axisRectCount();
  return count > 0 ? std::max(plot_->axisRect(0)->width(), 1) : std::max(width(), 1);
}

double PlotView::TimeAt(double x) const {
  // With no graph there is no axis to convert through, so every x maps to time 0.
  if (plot_->axisRectCount() == 0) return 0;
  return plot_->axisRect(0)->axis(QCPAxis::atBottom)->pixelToCoord(x);
}

void PlotView::SetLimitBands(std::size_t graph, PlotAxis axis, std::vector<LimitBand> bands) {
  // An empty list erases the entry, so Redraw finds nothing for that graph and axis.
  if (bands.empty()) {
    limit_bands_.erase({graph, axis});
  } else {
    limit_bands_[{graph, axis}] = std::move(bands);
  }
}

void PlotView::ClearLimitBands() {
  limit_bands_.clear();
}

void PlotView::Redraw() {
  // Items include the limit bands, the cursor lines and the readout box; the band counter is reset
  // because Redraw counts the bands again as it draws them.
  plot_->clearItems();
  drawn_limit_bands_ = 0;
  plot_->clearPlottables();
  plot_->plotLayout()->clear();
  const PlotSet& set = session_.set();
  const TimeSpan visible = session_.visible();
  QVector<double> tick_times;
  QVector<QString> tick_labels;
  // The tick positions and labels are computed once and given to every graph's ticker, so all
  // graphs tick at the same times.
  for (const TimeTick& tick : session_.Ticks(kMaxTicks)) {
    tick_times.push_back(tick.time);
    tick_labels.push_back(Latin1(tick.label));
  }
  // The layout lays the graphs out once it has them all; columns follow the first graph.
  // One margin for all graphs, so that a time lies at one x in each.
  auto* margins = new QCPMarginGroup(plot_);
  for (std::size_t graph = 0; graph < set.graphs.size(); ++graph) {
    auto* rect = new QCPAxisRect(plot_);
    // Graph k goes to row k of column 0, so graph 0 is the top one.
    plot_->plotLayout()->addElement(static_cast<int>(graph), 0, rect);
    rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
  }
  plot_->plotLayout()->simplify();
  // The layout only places the rectangles on a replot; without it, Columns would read widths from
  // before this rebuild.
  plot_->replot(QCustomPlot::rpImmediateRefresh);  // places the rectangles
  const int columns = Columns();
  std::size_t colour = 0;
  for (std::size_t graph = 0; graph < set.graphs.size(); ++graph) {
    QCPAxisRect* rect = plot_->axisRect(static_cast<int>(graph));
    QCPAxis* time_axis = rect->axis(QCPAxis::atBottom);
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    ticker->setTicks(tick_times, tick_labels);
    time_axis->setTicker(ticker);
    time_axis->setRange(visible.from, visible.to);
    // Only the bottom graph labels its ticks; the others show tick marks alone.
    time_axis->setTickLabels(graph + 1 == set.graphs.size());
    // One axis per trace of this graph; indexed by trace below.
    const std::vector<PlotAxis> axes = TraceAxes(set.graphs[graph]);
    const bool right = std::find(axes.begin(), axes.end(), PlotAxis::Right) != axes.end();
    rect->axis(QCPAxis::atRight)->setVisible(right);
    const ValueRange left_range = session_.Axis(graph, PlotAxis::Left);
    const ValueRange right_range = session_.Axis(graph, PlotAxis::Right);
    rect->axis(QCPAxis::atLeft)->setRange(left_range.low, left_range.high);
    rect->axis(QCPAxis::atRight)->setRange(right_range.low, right_range.high);
    for (const PlotAxis side : {PlotAxis::Left, PlotAxis::Right}) {
      const auto bands = limit_bands_.find({graph, side});
      if (bands == limit_bands_.end()) continue;
      // Each existing (graph, side) entry is drawn on that side's value axis, and the drawn band
      // count is accumulated for Settings.
      drawn_limit_bands_ +=
          DrawLimitBands(*time_axis,
                         *rect->axis(side == PlotAxis::Left ? QCPAxis::atLeft : QCPAxis::atRight),
                         bands->second)
              .bands;
    }
    auto* legend = new QCPLegend;
    rect->insetLayout()->addElement(legend, Qt::AlignTop | Qt::AlignLeft);
    legend->setLayer(QStringLiteral("legend"));
    legend->setBrush(QColor(255, 255, 255, 200));
    // One statistics entry per trace, indexed by trace below.
    const std::vector<TraceStatistics> statistics = session_.Legend(graph);
    for (std::size_t trace = 0; trace < set.graphs[graph].traces.size(); ++trace) {
      const PlotTrace& shown = set.graphs[graph].traces[trace];
      QCPAxis* value_axis =
          rect->axis(axes[trace] == PlotAxis::Left ? QCPAxis::atLeft : QCPAxis::atRight);
      auto* line = new QCPGraph(time_axis, value_axis);
      const QColor hue = kTraceColours[colour++ % std::size(kTraceColours)];
      line->setPen(QPen(hue, kPenWidth));
      // Points traces draw no connecting line, only a disc of the trace's colour at each point.
      if (shown.style == PlotTrace::Style::Points) {
        line->setLineStyle(QCPGraph::lsNone);
        line->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, hue, kPointSize));
      }
      QVector<double> keys, values;
      // The session supplies the trace reduced to the data area's pixel columns.
      for (const PlotPoint& point : session_.Line(graph, trace, columns)) {
        keys.push_back(point.time);
        values.push_back(point.value);
      }
      // The last argument says the keys are already sorted by time, so QCustomPlot does not sort
      // them.
      line->setData(keys, values, true);
      line->setName(LegendText(shown.field, statistics[trace]));
      line->addToLegend(legend);
    }
  }
  // A dashed vertical cursor at the readout time in every graph; a straight line item is infinite,
  // so the two y values only set its direction.
  if (readout_time_) {
    for (int graph = 0; graph < plot_->axisRectCount(); ++graph) {
      QCPAxisRect* rect = plot_->axisRect(graph);
      auto* cursor = new QCPItemStraightLine(plot_);
      cursor->setClipAxisRect(rect);
      for (QCPItemPosition* end : {cursor->point1, cursor->point2})
        end->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
      cursor->point1->setCoords(*readout_time_, 0);
      cursor->point2->setCoords(*readout_time_, 1);
      cursor->setPen(QPen(QColor(90, 90, 90), 1, Qt::DashLine));
    }
  }
  if (!readout_.isEmpty() && plot_->axisRectCount() > 0) {
    auto* text = new QCPItemText(plot_);
    text->setClipAxisRect(plot_->axisRect(0));
    // In axis-rectangle ratio coordinates, (1, 1) is the bottom right corner of the top graph's
    // data area.
    text->position->setType(QCPItemPosition::ptAxisRectRatio);
    text->position->setAxisRect(plot_->axisRect(0));
    // Bottom right, clear of the legend table at the top; readable over the lines.
    text->position->setCoords(1, 1);
    text->setPositionAlignment(Qt::AlignBottom | Qt::AlignRight);
    text->setTextAlignment(Qt::AlignLeft);
    text->setLayer(QStringLiteral("legend"));
    text->setBrush(QColor(255, 255, 255, 220));
    text->setPen(QPen(QColor(160, 160, 160)));
    text->setPadding(QMargins(4, 2, 4, 2));
    text->setText(readout_);
  }
  plot_->replot(QCustomPlot::rpImmediateRefresh);
}

PlotViewSettings PlotView::Settings() const {
  PlotViewSettings settings;
  settings.graphs = plot_->axisRectCount();
  // graphCount counts the traces of all axis rectangles in creation order, so these lists run
  // graph by graph.
  for (int k = 0; k < plot_->graphCount(); ++k) {
    settings.points.push_back(plot_->graph(k)->dataCount());
    settings.pen_widths.push_back(plot_->graph(k)->pen().widthF());
    settings.legend_texts.push_back(plot_->graph(k)->name());
  }
  for (int graph = 0; graph < settings.graphs; ++graph) {
    QCPLayoutInset* inset = plot_->axisRect(graph)->insetLayout();
    for (int k = 0; k < inset->elementCount(); ++k) {
      if (auto* legend = qobject_cast<QCPLegend*>(inset->elementAt(k))) {
        settings.legend_rows.push_back(legend->itemCount());
      }
    }
  }
  if (settings.graphs > 0) {
    // Tick labels are read from the bottom graph, the only one that shows them.
    QCPAxis* time_axis = plot_->axisRect(settings.graphs - 1)->axis(QCPAxis::atBottom);
    const auto ticker = time_axis->ticker().dynamicCast<QCPAxisTickerText>();
    if (ticker) {
      for (auto it = ticker->ticks().constBegin(); it != ticker->ticks().constEnd(); ++it)
        settings.tick_labels.push_back(it.value());
    }
  }
  settings.readout = readout_;
  settings.limit_bands = drawn_limit_bands_;
  if (settings.graphs > 0) settings.top_area = plot_->axisRect(0)->rect();
  return settings;
}

bool PlotView::SavePng(const QString& path) {
  return plot_->savePng(path);
}

bool PlotView::SavePdf(const QString& path) {
  return plot_->savePdf(path);
}

bool PlotView::SaveSvg(const QString& path) {
  // The SVG takes the plot's current pixel size as both size and view box; false if the painter
  // cannot open the file.
  QSvgGenerator svg;
  svg.setFileName(path);
  svg.setSize(plot_->size());
  svg.setViewBox(QRect(QPoint(0, 0), plot_->size()));
  svg.setTitle(QStringLiteral("ORVANTE-1 plot"));
  QCPPainter painter;
  if (!painter.begin(&svg)) return false;
  plot_->toPainter(&painter, plot_->width(), plot_->height());
  return painter.end();
}

void PlotView::Show(const TimeSpan& span) {
  session_.Show(span);
  Redraw();
  emit SpanChanged();
}

void PlotView::Wheel(QWheelEvent* event) {
  // The wheel reports 120 per notch: 240 gives 2 steps, and the other direction is negative. A
  // purely horizontal scroll gives 0 and is ignored.
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) return;
  Show(ZoomAround(session_.visible(), TimeAt(event->position().x()), WheelZoomFactor(steps)));
}

void PlotView::Press(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  press_x_ = event->position().x();
  press_span_ = session_.visible();
  // Ctrl chooses the zoom box, otherwise the press starts a pan.
  boxing_ = event->modifiers() & Qt::ControlModifier;
  dragging_ = !boxing_;
}

void PlotView::Move(QMouseEvent* event) {
  if (boxing_) {
    band_->setGeometry(BandGeometry(event->position().x()));
    band_->show();
  }
  if (dragging_) {
    // The pan is computed from the span at the press and the total offset since then, not step by
    // step, so repeated moves do not accumulate error.
    session_.Show(PanByPixels(press_span_, event->position().x() - press_x_, Columns()));
    Redraw();
    emit SpanChanged();
    return;
  }
  // Reached while boxing too, so the readout follows the pointer as the box grows.
  ShowReadout(TimeAt(event->position().x()));
}

void PlotView::Release(QMouseEvent* event) {
  // A click that did not drag picks the sample under the readout.
  constexpr double kClickPixels = 3;
  // A drag moving less than 3 px counts as a click; it may already have panned by that much.
  if (dragging_ && std::abs(event->position().x() - press_x_) < kClickPixels) {
    if (const auto readout = session_.ReadoutAt(TimeAt(event->position().x())))
      emit SampleClicked(readout->time);
  }
  // Copied first because EndBox clears boxing_.
  const bool boxed = boxing_;
  EndBox();
  dragging_ = false;
  if (boxed) {
    const double from = TimeAt(press_x_), to = TimeAt(event->position().x());
    // A box with no width in time does not zoom.
    if (from != to) Show({std::min(from, to), std::max(from, to)});
  }
}

void PlotView::EndBox() {
  boxing_ = false;
  band_->hide();
}

// From the press to x across the graphs' data areas, from the top of the first to the
// bottom of the last; the times beyond the areas' sides are not drawn.
QRect PlotView::BandGeometry(double x) const {
  // Assumes the margin group gives every graph the same left and right edges, so clamping to the
  // top rectangle holds for all of them.
  const int count = plot_->axisRectCount();
  if (count == 0) return {};
  const QRect top = plot_->axisRect(0)->rect();
  const QRect bottom = plot_->axisRect(count - 1)->rect();
  const auto clamped = [&](double at) {
    return std::clamp(static_cast<int>(std::lround(at)), top.left(), top.right());
  };
  return QRect(QPoint(clamped(std::min(press_x_, x)), top.top()),
               QPoint(clamped(std::max(press_x_, x)), bottom.bottom()));
}

void PlotView::ShowReadout(double time) {
  const auto readout = session_.ReadoutAt(time);
  QString text;
  // Text is the sample's time stamp, then one line per trace, graph by graph; it stays empty when
  // the session has no sample near the time.
  if (readout) {
    text = Latin1(StampText(readout->time));
    const PlotSet& set = session_.set();
    for (std::size_t graph = 0; graph < readout->values.size(); ++graph) {
      for (std::size_t trace = 0; trace < readout->values[graph].size(); ++trace) {
        text += QStringLiteral("\n") + Latin1(ChartTitle(set.graphs[graph].traces[trace].field)) +
                QStringLiteral(": ") + Latin1(LegendValueText(readout->values[graph][trace]));
      }
    }
  }
  // Redrawing only when the text changes saves a full rebuild while the pointer stays on one
  // sample.
  if (text == readout_) return;
  readout_ = text;
  readout_time_ = readout ? std::optional<double>(readout->time) : std::nullopt;
  Redraw();
}

bool PlotView::event(QEvent* event) {
  // Escape while boxing drops the box; the window's own Escape (closing it) waits.
  if (event->type() == QEvent::ShortcutOverride && boxing_ &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void PlotView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      // Without a box, Escape goes up to the parent as usual.
      if (!boxing_) return QWidget::keyPressEvent(event);
      return EndBox();
    case Qt::Key_Plus:
      return Show(SpanAfterKey(session_.visible(), PlotKey::ZoomIn));
    case Qt::Key_Minus:
      return Show(SpanAfterKey(session_.visible(), PlotKey::ZoomOut));
    case Qt::Key_Left:
      return Show(SpanAfterKey(session_.visible(), PlotKey::Earlier));
    case Qt::Key_Right:
      return Show(SpanAfterKey(session_.visible(), PlotKey::Later));
    case Qt::Key_Home:
      session_.Home();
      Redraw();
      emit SpanChanged();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void PlotView::resizeEvent(QResizeEvent* event) {
  // The plot fills the view, and the redraw makes the lines match the new column count.
  plot_->setGeometry(QRect(QPoint(0, 0), event->size()));
  Redraw();
}

}  // namespace orvante::presentation
