#include "presentation/qt/limit_bands.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace orvante::presentation {
namespace {

const QColor kRedBand(230, 40, 40, 38);
const QColor kYellowBand(245, 200, 0, 56);
const QColor kRedLine(200, 0, 0);
const QColor kYellowLine(176, 120, 0);

}  // namespace

DrawnLimits DrawLimitBands(QCPAxis& key_axis, QCPAxis& value_axis,
                           const std::vector<LimitBand>& bands) {
  DrawnLimits drawn;
  QCustomPlot* plot = value_axis.parentPlot();
  QCPAxisRect* rect = value_axis.axisRect();
  const QCPRange range = value_axis.range();
  // Far enough beyond the visible range that no edge shows, near enough to stay a number of
  // pixels the painter takes.
  const double reach = std::max(range.size(), 1.0);
  for (const LimitBand& band : bands) {
    const double low = std::max(band.low, range.lower - reach);
    const double high = std::min(band.high, range.upper + reach);
    if (!(low < high)) continue;
    auto* item = new QCPItemRect(plot);
    // Behind the data, over the background and grid lines.
    item->setLayer(QStringLiteral("grid"));
    item->setClipAxisRect(rect);
    for (QCPItemPosition* corner : {item->topLeft, item->bottomRight}) {
      corner->setAxes(&key_axis, &value_axis);
      corner->setAxisRect(rect);
      corner->setTypeX(QCPItemPosition::ptAxisRectRatio);
      corner->setTypeY(QCPItemPosition::ptPlotCoords);
    }
    item->topLeft->setCoords(0, high);
    item->bottomRight->setCoords(1, low);
    item->setPen(Qt::NoPen);
    item->setBrush(band.severity == Severity::Red ? kRedBand : kYellowBand);
    ++drawn.bands;
  }
  // A line at every limit: the finite edges of the zones, red where a red zone begins.
  for (const LimitBand& band : bands) {
    for (const double limit : {band.low, band.high}) {
      if (!std::isfinite(limit)) continue;
      if (std::find(drawn.lines.begin(), drawn.lines.end(), limit) != drawn.lines.end()) continue;
      const bool red = std::any_of(bands.begin(), bands.end(), [limit](const LimitBand& other) {
        return other.severity == Severity::Red && (other.low == limit || other.high == limit);
      });
      auto* line = new QCPItemStraightLine(plot);
      line->setLayer(QStringLiteral("grid"));
      line->setClipAxisRect(rect);
      for (QCPItemPosition* end : {line->point1, line->point2})
        end->setAxes(&key_axis, &value_axis);
      line->point1->setCoords(key_axis.range().lower, limit);
      line->point2->setCoords(key_axis.range().upper, limit);
      line->setPen(QPen(red ? kRedLine : kYellowLine, 1, Qt::DashLine));
      drawn.lines.push_back(limit);
    }
  }
  return drawn;
}

}  // namespace orvante::presentation
