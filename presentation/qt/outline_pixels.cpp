#include "presentation/qt/outline_pixels.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace orvante::presentation {
namespace {

// The engine traces lines in 1/64 pixel, the position truncated toward zero.
int Sixtyfourths(double position) {
  return static_cast<int>(position * 64.);
}

// The pixel where the value in 1/64 pixel lies.
int PixelOf(int sixtyfourths) {
  return sixtyfourths >> 6;
}
// The pixel nearest to it.
int NearestPixel(int sixtyfourths) {
  return (sixtyfourths + 32) >> 6;
}

enum Direction : int {
  kNoDirection = 0,
  kTopToBottom = 1,
  kBottomToTop = 2,
  kLeftToRight = 4,
  kRightToLeft = 8,
  kVertical = kTopToBottom | kBottomToTop,
  kHorizontal = kLeftToRight | kRightToLeft,
};

struct Pixel {
  int x = INT_MIN;
  int y = INT_MIN;
  bool none() const { return x == INT_MIN; }
  bool operator==(const Pixel&) const = default;
};

// One line along an axis, as the engine takes it: the column or row it runs in, and its ends
// in 1/64 pixel, the lower first.
struct AxisLine {
  bool vertical;
  bool reversed;  // drawn from the higher end to the lower
  int across;     // the column of a vertical line, the row of a horizontal one
  int from;
  int to;

  AxisLine(int x1, int y1, int x2, int y2)
      : vertical(std::abs(x2 - x1) < std::abs(y2 - y1)),
        reversed(vertical ? y1 > y2 : x1 > x2),
        across(PixelOf(vertical ? x1 : y1)),
        from(std::min(vertical ? y1 : x1, vertical ? y2 : x2)),
        to(std::max(vertical ? y1 : x1, vertical ? y2 : x2)) {}

  int direction() const {
    if (vertical) return reversed ? kBottomToTop : kTopToBottom;
    return reversed ? kRightToLeft : kLeftToRight;
  }
  Pixel at(int step) const { return vertical ? Pixel{across, step} : Pixel{step, across}; }
  int step_of(const Pixel& pixel) const { return vertical ? pixel.y : pixel.x; }
};

// What the engine keeps from one line of an outline to the next, to leave no pixel out at a
// corner and to set none twice.
class Tracer {
 public:
  // Starts a closed outline whose last line runs from (x1, y1) to (x2, y2): the engine takes
  // the last pixel of that line as the one before the first line. False when that line
  // covers no pixel (the engine then goes on from the outline drawn before).
  bool Start(int x1, int y1, int x2, int y2) {
    const AxisLine line(x1, y1, x2, y2);
    if (!line.vertical && line.from == line.to) return false;
    const int first = NearestPixel(line.from);
    const int end = NearestPixel(line.to);
    if (first == end) return false;
    last_ = line.reversed ? line.at(first) : line.at(end - 1);
    last_direction_ = line.direction();
    last_along_axis_ = true;
    return true;
  }

  // The pixels of the line from (x1, y1) to (x2, y2), along an axis, appended to runs.
  void Line(int x1, int y1, int x2, int y2, std::vector<QRect>& runs) {
    const AxisLine line(x1, y1, x2, y2);
    if (!line.vertical && line.from == line.to) return;
    const int direction = line.direction();
    int from = line.from;
    int to = line.to;
    // A line that turns back along the same axis gets half a pixel more at the turn.
    const bool turns_back =
        (last_direction_ ^ (line.vertical ? kVertical : kHorizontal)) == direction;
    const bool begin_extended = turns_back && !line.reversed;
    if (begin_extended) from -= 32;
    if (turns_back && line.reversed) to += 32;
    int first_step = NearestPixel(from);
    int end_step = NearestPixel(to);
    if (begin_extended && line.step_of(last_) == first_step + 1) ++first_step;
    if (first_step == end_step) return;

    Pixel first = line.at(first_step);
    Pixel end = line.at(end_step - 1);
    if (line.reversed) std::swap(first, end);
    if (!last_.none()) {
      if (first == last_) {
        // Set by the line before.
        if (line.reversed) {
          --end_step;
        } else {
          ++first_step;
        }
      } else if (last_direction_ != direction &&
                 ((last_along_axis_ && last_.x != first.x && last_.y != first.y) ||
                  std::abs(last_.x - first.x) > 1 || std::abs(last_.y - first.y) > 1)) {
        // A gap at the corner: the line takes one more pixel.
        if (line.reversed) {
          ++end_step;
        } else {
          --first_step;
        }
      }
    }
    last_direction_ = direction;
    last_along_axis_ = true;
    last_ = end;
    // The engine sets the first pixel whatever the count.
    const int steps = std::max(end_step - first_step, 1);
    runs.push_back(line.vertical ? QRect(line.across, first_step, 1, steps)
                                 : QRect(first_step, line.across, steps, 1));
  }

 private:
  Pixel last_;
  int last_direction_ = kNoDirection;
  bool last_along_axis_ = false;
};

}  // namespace

bool OutlinePixels(const QRectF& rect, QPoint offset, const QRect& device,
                   std::vector<QRect>& runs) {
  // The corners as the engine takes them, the outline drawn clockwise from the top left.
  const double left = rect.x() + offset.x();
  const double right = (rect.x() + rect.width()) + offset.x();
  const double top = rect.y() + offset.y();
  const double bottom = (rect.y() + rect.height()) + offset.y();
  // The engine first cuts every line at a pixel beyond the device's edges (and leaves out
  // what is not a number); the second line decides where the third begins unless it is a
  // pixel long at least.
  const auto within = [](double value, int low, int high) { return value >= low && value <= high; };
  if (!within(left, device.left() - 1, device.right() + 2) ||
      !within(right, device.left() - 1, device.right() + 2) ||
      !within(top, device.top() - 1, device.bottom() + 2) ||
      !within(bottom, device.top() - 1, device.bottom() + 2) || std::abs(bottom - top) < 1.0) {
    return false;
  }
  const int l = Sixtyfourths(left);
  const int r = Sixtyfourths(right);
  const int t = Sixtyfourths(top);
  const int b = Sixtyfourths(bottom);
  Tracer tracer;
  if (!tracer.Start(l, b, l, t)) return false;
  tracer.Line(l, t, r, t, runs);
  tracer.Line(r, t, r, b, runs);
  tracer.Line(r, b, l, b, runs);
  tracer.Line(l, b, l, t, runs);
  return true;
}

void PixelUnion::Add(const QRect& run) {
  const QRect kept = run & area_;
  if (kept.isEmpty()) return;
  for (int column = kept.left(); column <= kept.right(); ++column)
    columns_.push_back({column, kept.top(), kept.bottom() + 1});
}

void PixelUnion::TakeRectangles(std::vector<QRect>& rectangles) {
  if (columns_.empty()) return;
  const std::size_t first_new = rectangles.size();
  std::sort(columns_.begin(), columns_.end(), [](const ColumnRun& a, const ColumnRun& b) {
    return a.column != b.column ? a.column < b.column : a.top < b.top;
  });
  // Each column's runs merged: where they overlap or touch, one run.
  std::size_t kept = 0;
  for (std::size_t i = 1; i < columns_.size(); ++i) {
    ColumnRun& run = columns_[kept];
    const ColumnRun& next = columns_[i];
    if (next.column == run.column && next.top <= run.bottom) {
      run.bottom = std::max(run.bottom, next.bottom);
    } else {
      columns_[++kept] = next;
    }
  }
  columns_.resize(kept + 1);

  // Swept from the top row down: at each row where a run begins or ends the covered
  // columns change; the rows between two such rows form one rectangle per stretch of
  // covered columns.
  const int first_column = columns_.front().column;
  const int width = columns_.back().column - first_column + 1;
  int first_row = area_.bottom() + 1;
  int end_row = area_.top();
  for (const ColumnRun& run : columns_) {
    first_row = std::min(first_row, run.top);
    end_row = std::max(end_row, run.bottom);
  }
  // The columns that change at each row, grouped by row (a counting sort).
  std::vector<int> starts(static_cast<std::size_t>(end_row - first_row + 2), 0);
  for (const ColumnRun& run : columns_) {
    ++starts[static_cast<std::size_t>(run.top - first_row + 1)];
    ++starts[static_cast<std::size_t>(run.bottom - first_row + 1)];
  }
  for (std::size_t row = 1; row < starts.size(); ++row)
    starts[row] += starts[row - 1];
  std::vector<int> changes(static_cast<std::size_t>(starts.back()));
  std::vector<int> fill = starts;
  for (const ColumnRun& run : columns_) {
    changes[static_cast<std::size_t>(fill[static_cast<std::size_t>(run.top - first_row)]++)] =
        run.column - first_column;
    changes[static_cast<std::size_t>(fill[static_cast<std::size_t>(run.bottom - first_row)]++)] =
        run.column - first_column;
  }
  std::vector<unsigned char> covered(static_cast<std::size_t>(width), 0);
  // The rectangles of the band above, which a stretch of the same columns lengthens.
  std::size_t above = rectangles.size();
  std::size_t above_end = above;
  int band_top = first_row;
  for (int row = first_row; row <= end_row; ++row) {
    const auto index = static_cast<std::size_t>(row - first_row);
    if (starts[index] == starts[index + 1]) continue;
    if (row > band_top) {
      const std::size_t band = rectangles.size();
      const unsigned char* const row_end = covered.data() + width;
      for (const unsigned char* at = covered.data(); at < row_end;) {
        const auto* on = static_cast<const unsigned char*>(std::memchr(at, 1, row_end - at));
        if (on == nullptr) break;
        const auto* off = static_cast<const unsigned char*>(std::memchr(on, 0, row_end - on));
        at = off == nullptr ? row_end : off;
        const int left = first_column + static_cast<int>(on - covered.data());
        const int stretch_width = static_cast<int>(at - on);
        while (above < above_end && rectangles[above].left() < left)
          ++above;
        if (above < above_end && rectangles[above].left() == left &&
            rectangles[above].width() == stretch_width) {
          // Its row continues it: moved to the end of the list, one row taller.
          QRect lengthened = rectangles[above];
          lengthened.setBottom(row - 1);
          rectangles[above] = QRect();
          rectangles.push_back(lengthened);
          continue;
        }
        rectangles.emplace_back(left, band_top, stretch_width, row - band_top);
      }
      above = band;
      above_end = rectangles.size();
    }
    for (int change = starts[index]; change < starts[index + 1]; ++change)
      covered[static_cast<std::size_t>(changes[static_cast<std::size_t>(change)])] ^= 1;
    band_top = row;
  }
  // The rectangles lengthened further down left empty ones behind.
  rectangles.erase(std::remove_if(rectangles.begin() + static_cast<std::ptrdiff_t>(first_new),
                                  rectangles.end(), [](const QRect& r) { return r.isNull(); }),
                   rectangles.end());
  columns_.clear();
}

}  // namespace orvante::presentation
