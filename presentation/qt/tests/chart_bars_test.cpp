#include "presentation/qt/chart_bars.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPicture>
#include <random>
#include <type_traits>
#include <vector>

#include "presentation/qt/tests/differing_pixels.h"

namespace orvante::presentation {
namespace {

struct BarsCase {
  int rows;
  int series;
  int pen_pixels;
  QSize size;
  bool fill_left_out;      // expected of the chart's bars
  double highest = 160.0;  // values from -40 to this; near 0, bars less than a pixel tall
  QPoint offset = {};      // drawn at this place in a larger image, as a widget in a window
  bool recorded = false;   // recorded as a picture (not by the raster engine), then replayed
};

// The chart drawn by a plot: bars of `series` values per row, grouped side by side, as the
// value chart draws them (nothing smoothed, no gap between the bars of a row).
struct Drawn {
  QImage image;
  std::vector<bool> fill_left_out;  // of each series, with ChartBars
  std::vector<bool> as_pixels;      // of each series, with ChartBars
};

template <typename Bars>
Drawn Draw(const BarsCase& c) {
  QCustomPlot plot;
  plot.setNotAntialiasedElements(QCP::aeAll);
  plot.setBackground(QBrush(QColor(240, 240, 240)));
  auto* group = new QCPBarsGroup(&plot);
  group->setSpacingType(QCPBarsGroup::stAbsolute);
  group->setSpacing(0);
  std::mt19937 random(static_cast<unsigned>(c.rows * 7 + c.series));
  std::uniform_real_distribution<double> value(-40.0, c.highest);
  QVector<double> keys(c.rows);
  for (int i = 0; i < c.rows; ++i)
    keys[i] = i + 1;
  const QColor colours[] = {QColor(0, 0, 255), QColor(255, 0, 0), QColor(0, 128, 0)};
  std::vector<Bars*> made;
  for (int k = 0; k < c.series; ++k) {
    QVector<double> values(c.rows);
    for (double& v : values)
      v = value(random);
    values[0] = 0.0;
    auto* bars = new Bars(plot.xAxis, plot.yAxis);
    bars->setWidth(0.8 / c.series);
    bars->setPen(QPen(colours[k].darker(130), c.pen_pixels));
    bars->setBrush(colours[k]);
    if (c.series > 1) bars->setBarsGroup(group);
    bars->setData(keys, values, true);
    made.push_back(bars);
  }
  plot.xAxis->setRange(0.5, c.rows + 0.5);
  plot.yAxis->setRange(-50.0, 170.0);
  Drawn drawn;
  if (c.recorded) {
    QPicture picture;
    {
      QCPPainter painter(&picture);
      plot.toPainter(&painter, c.size.width(), c.size.height());
    }
    drawn.image = QImage(c.size, QImage::Format_ARGB32_Premultiplied);
    drawn.image.fill(Qt::white);
    QPainter replay(&drawn.image);
    replay.drawPicture(0, 0, picture);
  } else if (c.offset.isNull()) {
    drawn.image = plot.toPixmap(c.size.width(), c.size.height()).toImage();
  } else {
    drawn.image =
        QImage(c.size + QSize(c.offset.x(), c.offset.y()) * 2, QImage::Format_ARGB32_Premultiplied);
    drawn.image.fill(Qt::white);
    QCPPainter painter(&drawn.image);
    painter.translate(c.offset);
    painter.setClipRect(QRect(QPoint(0, 0), c.size));
    plot.toPainter(&painter, c.size.width(), c.size.height());
  }
  if constexpr (std::is_same_v<Bars, ChartBars>) {
    for (const ChartBars* bars : made) {
      drawn.fill_left_out.push_back(bars->fill_left_out());
      drawn.as_pixels.push_back(bars->outlines_as_pixels());
    }
  }
  return drawn;
}

// Every case is compared pixel for pixel with the plot's own bars, fill and all: left out
// only where the outline hides it, drawn where it shows (wide bars, a thick outline, bars
// less than a pixel tall); the outlines filled as pixels, also at a place in a larger image.
TEST(ChartBarsTest, DrawsTheSamePixelsAsBarsWithTheirFill) {
  const BarsCase cases[] = {
      {1000, 1, 1, {705, 305}, true},
      {1000, 2, 1, {705, 305}, true},
      {700, 1, 1, {705, 305}, true},
      {877, 3, 1, {640, 300}, true},
      {1000, 1, 1, {1200, 400}, true},
      {2000, 1, 1, {705, 305}, true},
      {500, 1, 1, {705, 305}, false},
      {40, 2, 1, {705, 305}, false},
      {1000, 1, 3, {705, 305}, false},
      {1000, 1, 1, {705, 305}, true, 1.5},
      {1000, 2, 1, {705, 305}, true, 0.5},
      {1000, 1, 1, {705, 305}, true, 160.0, {17, 9}},
      {877, 3, 1, {640, 300}, true, 160.0, {5, 30}},
      {1000, 1, 1, {705, 305}, true, 160.0, {}, true},
  };
  for (const BarsCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.series << " series, pen "
                                    << c.pen_pixels << ", " << c.size.width() << " px wide");
    const Drawn chart = Draw<ChartBars>(c);
    const QImage& drawn = chart.image;
    const QImage reference = Draw<QCPBars>(c).image;
    ASSERT_EQ(drawn.size(), reference.size());
    EXPECT_EQ(DifferingPixels(drawn, reference), 0);
    EXPECT_EQ(chart.fill_left_out, std::vector<bool>(c.series, c.fill_left_out));
    // Left out, the outlines are filled as their pixels, by the raster engine only.
    EXPECT_EQ(chart.as_pixels, std::vector<bool>(c.series, c.fill_left_out && !c.recorded));
  }
}

}  // namespace
}  // namespace orvante::presentation
