/*
 * Drives a PlotView over a PlotSession that holds a generated week of samples, and checks drawing,
 * mouse and key handling, export and limit zones. The fixture builds a session with two graphs:
 * fields 53 and 55 drawn as lines on the first, and 52 drawn as points on the second. It chooses
 * the last-week preset at kNow, answers the session's pending read with the generated series, then
 * sizes, shows and redraws the view, so every test starts from the drawn week. Tests send Qt
 * events straight to the child widget named "plot" or to the view. They read the visible span back
 * from session_ and the drawn state from view_.Settings().
 */
#include "presentation/qt/plot_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QRubberBand>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "tests/support/temp_folder.h"

namespace orvante::presentation {
namespace {

constexpr double kNow = 1800000000;  // 2027-01-15 08:00:00 UTC

// Two passes a day for a week, a sample every 10 s for ten minutes: 53 (V) and 55 (C)
// over one graph, 52 (mA) below.
class PlotViewTest : public testing::Test {
 protected:
  PlotViewTest()
      : session_({"week",
                  {{{{53, PlotTrace::Style::Lines}, {55, PlotTrace::Style::Lines}}},
                   {{{52, PlotTrace::Style::Points}}}},
                  RangePreset::LastWeek}) {
    // PendingRead is dereferenced below without a check, so choosing this preset is expected to
    // leave a read pending.
    session_.ChoosePreset(RangePreset::LastWeek, kNow, std::nullopt);
    const auto request = session_.PendingRead();
    PlotSeries series;
    series.fields = request->fields;
    series.values.resize(series.fields.size());
    // Starts every 43200 s across the 604800 s before kNow give 14 passes. Each pass has 60
    // samples (600 s at 10 s steps), so there are 840 samples and 42600 s empty between passes.
    for (double pass = kNow - 7 * 86400; pass < kNow; pass += 43200) {
      for (double t = pass; t < pass + 600; t += 10) {
        series.times.push_back(t);
        for (std::size_t k = 0; k < series.fields.size(); ++k)
          series.values[k].push_back(series.fields[k] + std::sin(t / 100));
      }
    }
    // The series is handed back with the same request it answers, so the session can match the
    // data to its read.
    session_.Loaded(*request, std::move(series));
    // The pixel positions the tests use assume this width: x up to 1199, and a top data area wider
    // than 800.
    view_.resize(1200, 700);
    view_.show();
    view_.Redraw();
  }

  // Both lookups go by object name and give nullptr if no such child exists, which is why the band
  // test asserts it before use.
  QWidget* Plot() { return view_.findChild<QWidget*>(QStringLiteral("plot")); }
  QRubberBand* Band() { return view_.findChild<QRubberBand*>(QStringLiteral("zoomBand")); }

  // Sends one left-button event at height 200. A move reports NoButton as its cause but Left as
  // held. A release reports Left as its cause and nothing held, matching how Qt reports a real
  // drag.
  void Mouse(QEvent::Type type, int x, Qt::KeyboardModifiers modifiers) {
    const QPointF at(x, 200);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, Plot()->mapToGlobal(at), button, held, modifiers);
    QApplication::sendEvent(Plot(), &event);
  }

  PlotSession session_;
  // It is declared after session_ because it takes session_ by reference in its initialiser;
  // members are built in declaration order.
  PlotView view_{session_};
};

TEST_F(PlotViewTest, DrawsEachTraceWithGapsAndTheDateOnTheTimeAxis) {
  const PlotViewSettings settings = view_.Settings();
  EXPECT_EQ(settings.graphs, 2);
  ASSERT_EQ(settings.points.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_GT(settings.points[k], 14 * 2) << k;  // every pass, each ended by a gap
    EXPECT_GE(settings.pen_widths[k], 1.5);
  }
  ASSERT_FALSE(settings.tick_labels.empty());
  // Ten characters is the length of a date such as 2027-01-15, so the first tick must carry the
  // date rather than only a time.
  EXPECT_EQ(settings.tick_labels.front().size(), 10) << settings.tick_labels.front().toStdString();
  EXPECT_TRUE(settings.legend_texts[0].startsWith(QStringLiteral("SBand PA Volt (V)   last ")));
  EXPECT_TRUE(settings.legend_texts[0].contains(QStringLiteral("mean ")));
  EXPECT_TRUE(settings.legend_texts[2].startsWith(QStringLiteral("SBand PA Curr (mA)")));
  // The rows follow the trace count of each graph: two traces on the first and one on the second.
  EXPECT_EQ(settings.legend_rows, (std::vector<int>{2, 1})) << "each graph its own legend";
}

// Four actions, each expected to emit SpanChanged once: the two-notch wheel event, the
// press/move/release drag, Home and Plus. A fifth emission, or a missing one, fails the count at
// the end.
TEST_F(PlotViewTest, WheelDragAndKeysChangeTheRange) {
  QSignalSpy changed(&view_, &PlotView::SpanChanged);
  const TimeSpan week = session_.visible();
  const QPointF middle(600, 150);
  // An angle delta of 240 is two notches of 120. The expected 0.64 is 0.8 squared, so each notch
  // keeps 80% of the span. For example, 604800 s becomes 387072 s, taken from both ends because
  // the pointer is inside the area.
  QWheelEvent wheel(middle, Plot()->mapToGlobal(middle), QPoint(), QPoint(0, 240), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(Plot(), &wheel);
  const TimeSpan zoomed = session_.visible();
  EXPECT_NEAR(zoomed.to - zoomed.from, (week.to - week.from) * 0.64, 1);
  EXPECT_GT(zoomed.from, week.from);
  EXPECT_LT(zoomed.to, week.to);

  QMouseEvent press(QEvent::MouseButtonPress, middle, Plot()->mapToGlobal(middle), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  const QPointF right(800, 150);
  QMouseEvent move(QEvent::MouseMove, right, Plot()->mapToGlobal(right), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, right, Plot()->mapToGlobal(right), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(Plot(), &press);
  QApplication::sendEvent(Plot(), &move);
  QApplication::sendEvent(Plot(), &release);
  // Moving the pointer 200 px to the right drags the content with it, so earlier times come into
  // view while the span's length stays the same.
  EXPECT_LT(session_.visible().from, zoomed.from) << "dragged right: earlier times";
  EXPECT_NEAR(session_.visible().to - session_.visible().from, zoomed.to - zoomed.from, 1e-3);

  QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
  QApplication::sendEvent(&view_, &home);
  EXPECT_EQ(session_.visible(), week);
  QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier);
  QApplication::sendEvent(&view_, &plus);
  EXPECT_NEAR(session_.visible().to - session_.visible().from, (week.to - week.from) / 2, 1e-3);
  EXPECT_EQ(changed.count(), 4);
}

TEST_F(PlotViewTest, CtrlDragShowsABandOverTheDraggedTimesAndZoomsIntoThemOnRelease) {
  QSignalSpy changed(&view_, &PlotView::SpanChanged);
  const TimeSpan week = session_.visible();
  const QRect area = view_.Settings().top_area;
  ASSERT_GT(area.width(), 800);
  // Maps a pixel to a time linearly over the top data area. For example, x = area.left() +
  // area.width() / 2 gives the middle of the week.
  const auto time_at = [&](int x) {
    return week.from + (x - area.left()) * (week.to - week.from) / area.width();
  };
  ASSERT_NE(Band(), nullptr);
  EXPECT_FALSE(Band()->isVisible());

  // Dragged leftwards: the band still runs from the smaller x to the larger.
  Mouse(QEvent::MouseButtonPress, 700, Qt::ControlModifier);
  Mouse(QEvent::MouseMove, 500, Qt::ControlModifier);
  Mouse(QEvent::MouseMove, 300, Qt::ControlModifier);
  ASSERT_TRUE(Band()->isVisible());
  const QRect band = Band()->geometry();
  EXPECT_EQ(band.left(), 300);
  EXPECT_EQ(band.right(), 700);
  EXPECT_EQ(band.top(), area.top());
  // The band reaches past the top area's bottom edge because the selection covers every graph, not
  // only the top one.
  EXPECT_GT(band.bottom(), area.bottom()) << "over the graph below as well";
  EXPECT_EQ(session_.visible(), week) << "no zoom before the release";

  Mouse(QEvent::MouseButtonRelease, 300, Qt::ControlModifier);
  EXPECT_FALSE(Band()->isVisible());
  // The zoom takes the times under the band's two ends, whichever way the pointer moved. Here the
  // press was at 700 and the release at 300, and the span becomes time_at(300)..time_at(700).
  EXPECT_NEAR(session_.visible().from, time_at(300), 1);
  EXPECT_NEAR(session_.visible().to, time_at(700), 1);
  EXPECT_EQ(changed.count(), 1);
}

TEST_F(PlotViewTest, EscapeDropsTheBandWithoutZooming) {
  const TimeSpan week = session_.visible();
  Mouse(QEvent::MouseButtonPress, 200, Qt::ControlModifier);
  // Beyond the data area's right side: the band stops at its edge.
  Mouse(QEvent::MouseMove, 1199, Qt::ControlModifier);
  ASSERT_TRUE(Band()->isVisible());
  // Escape is sent to the view, not to the plot widget. The drag that follows must stay cancelled
  // until the release.
  EXPECT_EQ(Band()->geometry().right(), view_.Settings().top_area.right());
  QTest::keyClick(&view_, Qt::Key_Escape);
  EXPECT_FALSE(Band()->isVisible());
  Mouse(QEvent::MouseMove, 900, Qt::ControlModifier);
  EXPECT_FALSE(Band()->isVisible());
  Mouse(QEvent::MouseButtonRelease, 900, Qt::ControlModifier);
  EXPECT_EQ(session_.visible(), week);

  // A plain drag pans and shows no band.
  Mouse(QEvent::MouseButtonPress, 600, Qt::NoModifier);
  Mouse(QEvent::MouseMove, 700, Qt::NoModifier);
  EXPECT_FALSE(Band()->isVisible());
  Mouse(QEvent::MouseButtonRelease, 700, Qt::NoModifier);
  // A plain drag of 100 px to the right pans towards earlier times, the same direction as in the
  // wheel test.
  EXPECT_LT(session_.visible().from, week.from);
}

TEST_F(PlotViewTest, TheReadoutFollowsThePointerAndThePlotIsSaved) {
  const QPointF at(900, 150);
  QMouseEvent move(QEvent::MouseMove, at, Plot()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(Plot(), &move);
  const QString readout = view_.Settings().readout;
  // Only a prefix is checked, because the exact time under x 900 depends on the area's margins.
  EXPECT_TRUE(readout.startsWith(QStringLiteral("2027-01-1"))) << readout.toStdString();
  EXPECT_TRUE(readout.contains(QStringLiteral("SBand PA Curr (mA): "))) << readout.toStdString();

  test_support::TempFolder folder;
  const QString png = QString::fromStdString(folder / "week.png");
  const QString pdf = QString::fromStdString(folder / "week.pdf");
  ASSERT_TRUE(view_.SavePng(png));
  ASSERT_TRUE(view_.SavePdf(pdf));
  // Both outputs must exceed 1000 bytes, which rules out files that are empty or header-only.
  EXPECT_GT(QFileInfo(png).size(), 1000);
  EXPECT_GT(QFileInfo(pdf).size(), 1000);
  // Setting this variable saves an extra PNG to the given path for inspection. Its result is not
  // checked.
  if (const char* keep = std::getenv("ORVANTE_PLOT_SCREENSHOT"))
    view_.SavePng(QString::fromLocal8Bit(keep));
}

TEST_F(PlotViewTest, LimitZonesAreDrawnBehindTheirAxisUntilCleared) {
  FieldLimits limits;
  limits.yellow_low = 52.5;
  limits.yellow_high = 53.5;
  // With only the yellow limits, LimitBands gives two zones: below 52.5 and above 53.5. The trace
  // of field 53 crosses both.
  view_.SetLimitBands(0, PlotAxis::Left, LimitBands(limits));
  view_.Redraw();
  EXPECT_EQ(view_.Settings().limit_bands, 2);
  // Kept through a change of span, which draws every graph again.
  session_.ChoosePreset(RangePreset::LastDay, kNow, std::nullopt);
  view_.Redraw();
  EXPECT_EQ(view_.Settings().limit_bands, 2);
  EXPECT_EQ(view_.Settings().graphs, 2);

  view_.SetLimitBands(0, PlotAxis::Left, {});
  limits.yellow_low = 51.5;
  limits.red_low = 51;
  view_.SetLimitBands(1, PlotAxis::Left, LimitBands(limits));
  view_.Redraw();
  // yellow_high 53.5 is still set, so graph 1 gets red below 51, yellow from 51 to 51.5, and
  // yellow above 53.5.
  EXPECT_EQ(view_.Settings().limit_bands, 3) << "only graph 1's, red low among them";
  view_.ClearLimitBands();
  view_.Redraw();
  EXPECT_EQ(view_.Settings().limit_bands, 0);
}

}  // namespace
}  // namespace orvante::presentation
