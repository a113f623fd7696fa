#pragma once

#include <vector>

#include "presentation/limits.h"

class QCPAxis;

namespace orvante::presentation {

// Draws a field's limit zones behind the data of the axis rectangle the axes belong to:
// each yellow or red zone as a faint band across the whole width, and a dashed line at
// each limit (red for a red limit, amber for a yellow one). The bands are cut at a range
// beyond the value axis's range as it is now: draw them again when that changes. Gives
// how many bands and lines it drew.
struct DrawnLimits {
  int bands = 0;
  std::vector<double> lines;
};
DrawnLimits DrawLimitBands(QCPAxis& key_axis, QCPAxis& value_axis,
                           const std::vector<LimitBand>& bands);

}  // namespace orvante::presentation
