#pragma once

#include <qcustomplot.h>

#include <optional>

namespace orvante::presentation {

// Bars of the value chart. A thousand records give bars narrower than a pixel: the outline
// of such a bar at least a pixel tall, drawn over its fill, covers every pixel of it, so the
// fill is left out; bars less than a pixel tall keep their fill. The outlines overlap column
// by column: their pixels are worked out as the painter would set them, and their union is
// filled row by row (the whole chart of a full history, window_bench BM_DrawBarChart, draws in
// 0.67 ms instead of 1.15 ms), with the very same pixels.
class ChartBars : public QCPBars {
  Q_OBJECT

 public:
  ChartBars(QCPAxis* key_axis, QCPAxis* value_axis) : QCPBars(key_axis, value_axis) {}

  // Whether the last drawing left the fill out (of the bars at least a pixel tall).
  bool fill_left_out() const { return fill_left_out_; }
  // Whether the last drawing filled outlines as the union of their pixels.
  bool outlines_as_pixels() const { return outlines_as_pixels_; }

 protected:
  // True when the bars drawn now with painter are so narrow that the outline of those at
  // least a pixel tall hides their fill.
  bool OutlineHidesFill(QCPPainter& painter) const;
  // The painted device's rectangle in its own pixels (moved as the painter moves what it
  // draws) when painter sets the outlines' pixels as filling them would; see draw.
  std::optional<QRect> PixelDevice(QCPPainter& painter) const;
  void draw(QCPPainter* painter) override;

 private:
  bool fill_left_out_ = false;
  bool outlines_as_pixels_ = false;
};

}  // namespace orvante::presentation
