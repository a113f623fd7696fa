#pragma once

#include <QRect>
#include <QRectF>
#include <vector>

namespace orvante::presentation {

// The pixels that Qt's raster engine sets when it draws the outline of `rect` with a solid
// pen of one pixel, not smoothed, moved by `offset` to the device, appended to `runs` (in
// the device's pixels) as rectangles one pixel wide or tall. The engine sets them one by one;
// filled as rectangles, the same pixels cost a fraction of the time. Works out the engine's own
// rounding and its rules for corners, so the pixels are the very same.
//
// False, with nothing appended, for a rectangle that the engine would first cut at the
// edges of the device (`device`, or a rectangle within it), or one too thin to trace from its
// closing edge: such a rectangle is left to the engine.
bool OutlinePixels(const QRectF& rect, QPoint offset, const QRect& device,
                   std::vector<QRect>& runs);

// The union of many pixel runs within `area`, as few rectangles: rows that cover the same
// columns become one rectangle per stretch of columns. The outlines of a thousand narrow bars
// overlap column by column; their union is filled a row at a time instead of a pixel at a
// time.
class PixelUnion {
 public:
  explicit PixelUnion(const QRect& area) : area_(area) {}

  // Adds the pixels of `run` (a rectangle one pixel wide or any width), cut to the area.
  void Add(const QRect& run);
  bool empty() const { return columns_.empty(); }

  // The union as rectangles that do not overlap (a stretch of columns that goes on over
  // rows is one rectangle), appended to rectangles; empties the union.
  void TakeRectangles(std::vector<QRect>& rectangles);

 private:
  struct ColumnRun {
    int column;
    int top;
    int bottom;  // exclusive
  };
  QRect area_;
  std::vector<ColumnRun> columns_;
};

}  // namespace orvante::presentation
