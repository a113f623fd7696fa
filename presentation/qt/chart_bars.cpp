#include "presentation/qt/chart_bars.h"

#include <cmath>
#include <vector>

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

void ChartBars::draw(QCPPainter* painter) {
  fill_left_out_ = OutlineHidesFill(*painter);
  if (!fill_left_out_) {
    QCPBars::draw(painter);
    return;
  }
  // Bar by bar in the plot's order, as the plot draws them. A bar less than a pixel tall
  // can show fill beside its outline: it keeps its fill. The outlines of the others between
  // two such bars are drawn in one call, each as the rectangle the plot's polygon is taken
  // for.
  QCPBarsDataContainer::const_iterator begin;
  QCPBarsDataContainer::const_iterator end;
  getVisibleDataBounds(begin, end);
  std::vector<QRectF> outlines;
  outlines.reserve(static_cast<std::size_t>(end - begin));
  const auto draw_outlines = [&] {
    if (outlines.empty()) return;
    painter->setBrush(Qt::NoBrush);
    painter->drawRects(outlines.data(), static_cast<int>(outlines.size()));
    outlines.clear();
  };
  painter->setPen(mPen);
  for (auto bar = begin; bar != end; ++bar) {
    const QRectF rect = getBarRect(bar->key, bar->value);
    if (std::abs(rect.height()) >= 1.0) {
      outlines.emplace_back(rect.topLeft(), rect.bottomRight());
      continue;
    }
    draw_outlines();
    painter->setBrush(mBrush);
    painter->drawPolygon(QPolygonF(rect));
  }
  draw_outlines();
}

}  // namespace orvante::presentation
