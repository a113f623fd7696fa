#include "presentation/qt/outline_pixels.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <random>
#include <vector>

#include "presentation/qt/tests/differing_pixels.h"

namespace orvante::presentation {
namespace {

const QColor kPen(20, 60, 140);
const QColor kBackground(240, 240, 240);

struct Scene {
  QSize size;
  QPoint offset;  // of the painter, as a widget's within its window
  QRect clip;     // empty: none
  std::vector<QRectF> rects;
};

QImage Blank(const Scene& scene) {
  QImage image(scene.size, QImage::Format_ARGB32_Premultiplied);
  image.fill(kBackground);
  return image;
}

// The painter as a widget's in its window: moved, and held to the widget's rectangle.
void Prepare(QPainter& painter, const Scene& scene) {
  painter.translate(scene.offset);
  if (!scene.offset.isNull())
    painter.setClipRect(
        QRect(QPoint(0, 0), scene.size - QSize(scene.offset.x(), scene.offset.y())));
  if (!scene.clip.isEmpty()) painter.setClipRect(scene.clip, Qt::IntersectClip);
}

// The outlines drawn by the painter, in one call.
QImage ByThePainter(const Scene& scene) {
  QImage image = Blank(scene);
  QPainter painter(&image);
  Prepare(painter, scene);
  painter.setPen(QPen(kPen, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRects(scene.rects.data(), static_cast<int>(scene.rects.size()));
  return image;
}

// The same outlines as the union of their pixels, filled; those the pixels are not worked
// out for, drawn by the painter. `worked_out` counts the others.
QImage AsPixels(const Scene& scene, int& worked_out) {
  QImage image = Blank(scene);
  QPainter painter(&image);
  Prepare(painter, scene);
  const QRect device(scene.offset, scene.size - QSize(scene.offset.x(), scene.offset.y()));
  PixelUnion pixels(device);
  std::vector<QRectF> left;
  std::vector<QRect> runs;
  worked_out = 0;
  for (const QRectF& rect : scene.rects) {
    runs.clear();
    if (!OutlinePixels(rect, scene.offset, device, runs)) {
      left.push_back(rect);
      continue;
    }
    ++worked_out;
    for (const QRect& run : runs)
      pixels.Add(run);
  }
  runs.clear();
  pixels.TakeRectangles(runs);
  EXPECT_TRUE(pixels.empty());
  for (QRect& run : runs)
    run.translate(-scene.offset);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kPen);
  painter.drawRects(runs.data(), static_cast<int>(runs.size()));
  painter.setPen(QPen(kPen, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRects(left.data(), static_cast<int>(left.size()));
  return image;
}

// Many rectangles at every fraction of a pixel, narrow ones (as the bars of a long history)
// and wide ones, a pixel tall and taller, some across the image's edges; each scene drawn
// both ways must give the same pixels.
TEST(OutlinePixelsTest, SetTheSamePixelsAsThePainter) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto sixtyfourths = [&](int whole) {
    return whole + static_cast<int>(unit(random) * 64) / 64.0;  // on the engine's grid
  };
  struct Kind {
    const char* name;
    double widest;
    double tallest;
    bool on_grid;
  };
  const Kind kinds[] = {
      {"narrow", 1.0, 200.0, false},      {"narrow on the grid", 1.0, 200.0, true},
      {"wide", 30.0, 200.0, false},       {"a pixel or two tall", 1.0, 2.2, false},
      {"wide and flat", 30.0, 2.2, true},
  };
  int worked_out_in_all = 0;
  int left_in_all = 0;
  for (const Kind& kind : kinds) {
    for (int scene_number = 0; scene_number < 12; ++scene_number) {
      Scene scene;
      scene.size = QSize(160, 230);
      scene.offset = scene_number % 3 == 0 ? QPoint(0, 0) : QPoint(5 + scene_number, 3);
      if (scene_number % 4 == 1) scene.clip = QRect(10, 20, 120, 150);
      for (int i = 0; i < 150; ++i) {
        double left = unit(random) * 170.0 - 10.0;
        double top = unit(random) * 240.0 - 10.0;
        if (kind.on_grid) {
          left = sixtyfourths(static_cast<int>(left));
          top = sixtyfourths(static_cast<int>(top));
        }
        const double width =
            kind.on_grid ? sixtyfourths(0) * kind.widest : unit(random) * kind.widest;
        const double height = 1.0 + unit(random) * (kind.tallest - 1.0);
        // Bars are normalised; drawn the other way round, an outline is traced from
        // another corner.
        scene.rects.push_back(i % 5 == 4 ? QRectF(left + width, top + height, -width, -height)
                                         : QRectF(left, top, width, height));
      }
      // Heights of a whole pixel exactly, and corners on half pixels.
      scene.rects.push_back(QRectF(20.5, 30.5, 0.5, 1.0));
      scene.rects.push_back(QRectF(40.0, 30.0, 0.0, 12.0));
      scene.rects.push_back(QRectF(50.25, 29.999, 0.75, 1.0));
      SCOPED_TRACE(testing::Message() << kind.name << ", scene " << scene_number);
      int worked_out = 0;
      const QImage expected = ByThePainter(scene);
      const QImage drawn = AsPixels(scene, worked_out);
      EXPECT_EQ(DifferingPixels(drawn, expected), 0);
      worked_out_in_all += worked_out;
      left_in_all += static_cast<int>(scene.rects.size()) - worked_out;
    }
  }
  // Most outlines are worked out; those across the edges are left to the painter.
  EXPECT_GT(worked_out_in_all, left_in_all);
  EXPECT_GT(left_in_all, 0);
}

// The union: every pixel of every run, once, whatever their order and overlap.
TEST(OutlinePixelsTest, TheUnionCoversEveryPixelOfItsRunsOnce) {
  const QRect area(0, 0, 40, 30);
  std::mt19937 random(11);
  std::uniform_int_distribution<int> coordinate(-3, 42);
  std::uniform_int_distribution<int> length(1, 12);
  for (int round = 0; round < 50; ++round) {
    PixelUnion pixels(area);
    std::vector<std::vector<int>> expected(40, std::vector<int>(30, 0));
    for (int i = 0; i < 1 + round; ++i) {
      const bool across = i % 3 == 0;
      const QRect run(coordinate(random), coordinate(random), across ? length(random) : 1,
                      across ? 1 : length(random));
      pixels.Add(run);
      const QRect kept = run & area;
      for (int x = kept.left(); x <= kept.right(); ++x) {
        for (int y = kept.top(); y <= kept.bottom(); ++y)
          expected[x][y] = 1;
      }
    }
    std::vector<QRect> rectangles;
    pixels.TakeRectangles(rectangles);
    std::vector<std::vector<int>> covered(40, std::vector<int>(30, 0));
    for (const QRect& rectangle : rectangles) {
      ASSERT_TRUE(area.contains(rectangle)) << "round " << round;
      for (int x = rectangle.left(); x <= rectangle.right(); ++x) {
        for (int y = rectangle.top(); y <= rectangle.bottom(); ++y)
          ++covered[x][y];
      }
    }
    EXPECT_EQ(covered, expected) << "round " << round;
    EXPECT_TRUE(pixels.empty());
  }
}

}  // namespace
}  // namespace orvante::presentation
