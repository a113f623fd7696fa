#include "presentation/qt/chart_bars.h"

#include <QPaintEngine>
#include <cmath>
#include <optional>
#include <vector>

#include "presentation/qt/outline_pixels.h"

namespace orvante::presentation {

bool ChartBars::OutlineHidesFill(QCPPainter& painter) const {
  // An opaque solid line of at most a pixel, not smoothed: the outline of a bar less than a
  // pixel wide (and at least one tall) covers the one or two pixel columns between its edges
  // from top to bottom.
  if (mPen.style() != Qt::SolidLine || mPen.color().alpha() != 255 || mPen.widthF() > 1.0)
    return false;
  applyDefaultAntialiasingHint(&painter);
  if (painter.antialiasing() || dataCount() == 0 || !selection().isEmpty()) return false;
  double lower = 0.0;
  double upper = 0.0;
  getPixelWidth(data()->constBegin()->key, lower, upper);
  return std::abs(upper - lower) < 1.0;
}

std::optional<QRect> ChartBars::PixelDevice(QCPPainter& painter) const {
  // Pixels drawn by Qt's own raster engine (a vector device keeps the outlines). The
  // outlines set their pixels in the pen's colour, each once or many times alike: an opaque
  // pen of one pixel (a pen of less leaves a paler outline, blended again where two lines
  // meet), laid plainly over the chart, moved by whole pixels at most.
  const QPaintEngine* engine = painter.paintEngine();
  if (engine == nullptr || engine->type() != QPaintEngine::Raster) return std::nullopt;
  const QTransform to_device = painter.deviceTransform();
  const bool as_pixels =
      (mPen.widthF() == 0.0 || mPen.widthF() == 1.0) && mPen.brush().style() == Qt::SolidPattern &&
      painter.opacity() == 1.0 &&
      painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
      to_device.type() <= QTransform::TxTranslate && to_device.dx() == std::trunc(to_device.dx()) &&
      to_device.dy() == std::trunc(to_device.dy()) && painter.device() != nullptr;
  if (!as_pixels) return std::nullopt;
  const QPoint offset(static_cast<int>(to_device.dx()), static_cast<int>(to_device.dy()));
  return QRect(offset, QSize(painter.device()->width(), painter.device()->height()));
}

void ChartBars::draw(QCPPainter* painter) {
  fill_left_out_ = OutlineHidesFill(*painter);
  outlines_as_pixels_ = false;
  if (!fill_left_out_) {
    QCPBars::draw(painter);
    return;
  }
  // Bar by bar in the plot's order, as the plot draws them. A bar less than a pixel tall
  // can show fill beside its outline: it keeps its fill. The outlines of the others between
  // two such bars are drawn together, each as the rectangle the plot's polygon is taken for:
  // where the painter allows, as the union of their pixels, worked out here and filled row
  // by row, else by the painter, line by line and pixel by pixel.
  QCPBarsDataContainer::const_iterator begin;
  QCPBarsDataContainer::const_iterator end;
  getVisibleDataBounds(begin, end);
  std::vector<QRectF> outlines;
  outlines.reserve(static_cast<std::size_t>(end - begin));
  // In the device's pixels, where the painter's lines are traced.
  const std::optional<QRect> pixel_device = PixelDevice(*painter);
  const QRect device = pixel_device.value_or(QRect());
  const QPoint offset = device.topLeft();
  PixelUnion pixels(device);
  std::vector<QRect> runs;
  const auto draw_outlines = [&] {
    if (!outlines.empty()) {
      painter->setBrush(Qt::NoBrush);
      painter->drawRects(outlines.data(), static_cast<int>(outlines.size()));
      outlines.clear();
    }
    if (pixels.empty()) return;
    runs.clear();
    pixels.TakeRectangles(runs);
    for (QRect& run : runs)
      run.translate(-offset);
    painter->setPen(Qt::NoPen);
    painter->setBrush(mPen.color());
    painter->drawRects(runs.data(), static_cast<int>(runs.size()));
    painter->setPen(mPen);
    outlines_as_pixels_ = true;
  };
  painter->setPen(mPen);
  for (auto bar = begin; bar != end; ++bar) {
    const QRectF rect = getBarRect(bar->key, bar->value);
    if (std::abs(rect.height()) >= 1.0) {
      const QRectF outline(rect.topLeft(), rect.bottomRight());
      runs.clear();
      if (pixel_device && OutlinePixels(outline, offset, device, runs)) {
        for (const QRect& run : runs)
          pixels.Add(run);
      } else {
        outlines.push_back(outline);
      }
      continue;
    }
    draw_outlines();
    painter->setBrush(mBrush);
    painter->drawPolygon(QPolygonF(rect));
  }
  draw_outlines();
}

}  // namespace orvante::presentation
