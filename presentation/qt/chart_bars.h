#pragma once

#include <qcustomplot.h>

namespace orvante::presentation {

// Bars of the value chart. A thousand records give bars narrower than a pixel: their
// outline, drawn over the fill, then covers every pixel of it, so the fill is left out and
// the chart is painted at about a third of the cost, with the very same pixels.
class ChartBars : public QCPBars {
  Q_OBJECT

 public:
  ChartBars(QCPAxis* key_axis, QCPAxis* value_axis) : QCPBars(key_axis, value_axis) {}

  // Whether the last drawing left the fill out.
  bool fill_left_out() const { return fill_left_out_; }

 protected:
  // True when the bars drawn now with painter are so narrow that their outline hides their
  // fill.
  bool OutlineHidesFill(QCPPainter& painter) const;
  void draw(QCPPainter* painter) override;

 private:
  bool fill_left_out_ = false;
};

}  // namespace orvante::presentation
