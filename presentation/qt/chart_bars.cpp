#include "presentation/qt/chart_bars.h"

#include <cmath>

namespace orvante::presentation {

bool ChartBars::OutlineHidesFill(QCPPainter& painter) const {
  // An opaque solid line of at most a pixel, not smoothed: the outline of a bar less than a
  // pixel wide covers the one or two pixel columns between its edges from top to bottom.
  if (mPen.style() != Qt::SolidLine || mPen.color().alpha() != 255 || mPen.widthF() > 1.0)
    return false;
  applyDefaultAntialiasingHint(&painter);
  if (painter.antialiasing() || dataCount() == 0) return false;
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
  const QBrush fill = mBrush;
  mBrush = Qt::NoBrush;
  QCPBars::draw(painter);
  mBrush = fill;
}

}  // namespace orvante::presentation
