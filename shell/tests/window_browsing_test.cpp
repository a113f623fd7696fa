/*
 * Drives the real main window with Qt test events. The tests check field selection, group charts,
 * the record browser's scroll bar and counter, tick label spacing, legend placement, pointer
 * readouts and tooltips. Click first switches the tab to the one holding the option button, then
 * clicks it. ShiftClick sets the fake shift key around the click. Selection reads highlight
 * colours and checked buttons for every field. ScrollTo moves the slider the way a user drag
 * would.
 */
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest/QTest>

#include "presentation/qt/chart_view.h"
#include "shell/tests/window_fixture.h"

namespace orvante::shell {
namespace {

// The base colour of a highlighted value cell.
constexpr QColor kPaleYellow{255, 255, 192};

class WindowBrowsing : public WindowTest {
 protected:
  void Click(decoding::FieldIndex field) {
    QRadioButton* option = form().Option1[static_cast<std::size_t>(field)];
    // The button's grandparent is taken as its tab page. That page must be current for the click
    // to reach a shown widget.
    form().SSTab1->setCurrentWidget(option->parentWidget()->parentWidget());
    // Clicks 6 pixels from the left at half height, which is on the button's indicator side.
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
  }
  void ShiftClick(decoding::FieldIndex field) {
    // The window reads the shift state from keys_, the fake key state handed to it in the fixture.
    keys_.held = true;
    Click(field);
    keys_.held = false;
  }
  // Highlighted cells and selected buttons, which must be the same single field.
  std::pair<std::vector<int>, std::vector<int>> Selection() const {
    std::vector<int> highlighted, selected;
    for (int i = 0; i < decoding::FieldCount; ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (form().Text1[k]->palette().color(QPalette::Base) == kPaleYellow) highlighted.push_back(i);
      if (form().Option1[k]->isChecked()) selected.push_back(i);
    }
    return {highlighted, selected};
  }
  presentation::ChartSettings Chart() const { return form().MSChart1->Settings(); }

  void ScrollTo(int position) {
    form().HScroll1->setSliderPosition(position);
    // Setting the position alone is not enough. Triggering SliderMove makes the slider act as if
    // the user dragged it, so the window reacts.
    form().HScroll1->triggerAction(QAbstractSlider::SliderMove);
  }
};

TEST_F(WindowBrowsing, OneCellHighlightedAndOneButtonSelectedAcrossTabs) {
  window_->show();
  FillHistory(5);
  Click(52);
  // Both lists must hold only field 52: one highlighted cell and one checked button.
  EXPECT_EQ(Selection(), (std::pair<std::vector<int>, std::vector<int>>{{52}, {52}}));
  EXPECT_EQ(form().Frame1->title(), QStringLiteral("SBand PA Curr (mA)"));
  EXPECT_EQ(state().SelectedField, 52);

  Click(7);
  EXPECT_EQ(Selection(), (std::pair<std::vector<int>, std::vector<int>>{{7}, {7}}));
  EXPECT_EQ(form().Frame1->title(), QStringLiteral("Cmd fail code"));

  Click(7);  // the selected button stays selected
  EXPECT_EQ(Selection(), (std::pair<std::vector<int>, std::vector<int>>{{7}, {7}}));
  EXPECT_EQ(form().Text1[7]->palette().color(QPalette::Base), kPaleYellow);
  EXPECT_EQ(form().Text1[52]->palette().color(QPalette::Base), QColor(Qt::white));
}

TEST_F(WindowBrowsing, ShiftClickDrawsTheGroupChartUnderTheClickedFieldsTitle) {
  window_->show();
  FillHistory(4);
  // Field 41 belongs to a group of three. Series k holds field 40 + k, so values[2][3] is field 42
  // of record 4. The frame title follows the clicked field.
  ShiftClick(41);
  presentation::ChartSettings chart = Chart();
  ASSERT_EQ(chart.values.size(), 3u);
  EXPECT_EQ(chart.legend_texts,
            (std::vector<QString>{QStringLiteral("CIP temp 1"), QStringLiteral("CIP temp 2"),
                                  QStringLiteral("CIP temp 3")}));
  EXPECT_EQ(chart.colours, (std::vector<QColor>{{70, 130, 180}, {34, 139, 34}, {176, 48, 96}}));
  EXPECT_TRUE(chart.bars);
  EXPECT_EQ(chart.values[2][3], state().history.RecordAt(4).Values[42]);
  EXPECT_TRUE(form().Frame1->title().startsWith(QStringLiteral("CIP temp 2")));

  ShiftClick(43);  // in no group: the chart keeps the group
  EXPECT_EQ(Chart().values.size(), 3u);
  EXPECT_TRUE(form().Frame1->title().startsWith(QStringLiteral("UHF Temperature")));

  // Check1 switches from bars to lines. Only the selected field stays in the chart, drawn thick.
  form().Check1->click();  // lines, single field of the selection
  chart = Chart();
  EXPECT_FALSE(chart.bars);
  EXPECT_EQ(chart.values.size(), 1u);
  EXPECT_EQ(chart.pen_widths, std::vector<int>{presentation::ChartView::kThickPixels});

  // Field 79 is in a group, so lines show all three of its fields again.
  ShiftClick(79);
  chart = Chart();
  EXPECT_FALSE(chart.bars);
  EXPECT_EQ(chart.values.size(), 3u);
  EXPECT_EQ(chart.legend_texts[0], QStringLiteral("ADCS BodyFr Rate1"));
}

TEST_F(WindowBrowsing, CounterFollowsTheScrollBarAndTheGridShowsItsRecord) {
  window_->show();
  FillHistory(20);
  Click(3);  // a field from 1 to 90 sets the maximum to the count
  // The maximum equals the count of 20 records, and the counter starts at record 1.
  EXPECT_EQ(form().HScroll1->maximum(), 20);
  EXPECT_EQ(form().Text2->text(), QStringLiteral("#1 / 20"));

  ScrollTo(7);
  EXPECT_EQ(form().Text2->text(), QStringLiteral("#7 / 20"));
  EXPECT_EQ(state().browser_position(), 7);
  const std::string record7 = presentation::ValueText(1, state().history.RecordAt(7).Values[1]);
  EXPECT_EQ(form().Text1[1]->text().toStdString(), record7);
  // Beacon n is stamped 10:mm:ss with n seconds, so record 7 shows 10:00:07.
  EXPECT_TRUE(form().Label4->text().contains(QStringLiteral("10:00:07")));

  // Clicking "B" redraws and shows record 1; the browser keeps its place.
  form().Check1->click();
  EXPECT_EQ(form().Text2->text(), QStringLiteral("#7 / 20"));
  EXPECT_TRUE(form().Label4->text().contains(QStringLiteral("10:00:01")));
}

TEST_F(WindowBrowsing, LoweringTheMaximumBelowThePositionMovesTheBrowser) {
  window_->show();
  FillHistory(10);
  Click(3);
  ScrollTo(9);
  // A maximum of 6, below position 9, pulls the slider and counter down to 6.
  state().SetBrowserMaximum(6);
  EXPECT_EQ(form().HScroll1->maximum(), 6);
  EXPECT_EQ(form().HScroll1->value(), 6);
  EXPECT_EQ(form().Text2->text(), QStringLiteral("#6 / 6"));
  EXPECT_TRUE(form().Label4->text().contains(QStringLiteral("10:00:06")));

  // After a reset the first decoded frame sets the maximum to 1, and the browser follows.
  state().history.ResetHistory();
  FillHistory(4);
  EXPECT_EQ(form().HScroll1->maximum(), 4);
  EXPECT_EQ(form().HScroll1->value(), 1);
  EXPECT_EQ(form().Text2->text(), QStringLiteral("#1 / 1"));

  Click(0);  // field 0 leaves the maximum alone
  // Field 100 lies outside 1 to 90, so, like field 0, it leaves the maximum at 4.
  Click(100);
  EXPECT_EQ(form().HScroll1->maximum(), 4);
}

TEST_F(WindowBrowsing, BrowsingDoesNotRedrawTheChart) {
  window_->show();
  FillHistory(3);
  Click(3);
  // Beacon 4 arrives after the chart was drawn with 3 rows. Scrolling to it updates the counter
  // but the chart keeps 3 rows.
  StoreBeacon(state(), 4);
  ScrollTo(4);
  EXPECT_EQ(Chart().rows, 3);
  EXPECT_EQ(form().Text2->text(), QStringLiteral("#4 / 4"));
}

TEST_F(WindowBrowsing, LabelSpacingFollowsTheNumberOfRecords) {
  window_->resize(window_->sizeHint());
  window_->show();
  struct Case {
    int records;
    bool automatic;
    int spacing;
  };
  // Up to 100 records the chart chooses its own labels. For 101, spacing 2 gives (100 / 2) + 1 =
  // 51 ticks. For 1000, spacing 20 gives 999 / 20 + 1 = 50 ticks.
  for (const Case c : {Case{100, true, 0}, Case{101, false, 2}, Case{1000, false, 20}}) {
    state().history.ResetHistory();
    FillHistory(c.records);
    Click(3);
    const presentation::ChartSettings chart = Chart();
    EXPECT_EQ(chart.rows, c.records);
    EXPECT_EQ(chart.automatic_labels, c.automatic) << c.records;
    ASSERT_FALSE(chart.ticks.empty());
    // Labels are the hh:mm:ss part of the receive time. Characters 11 to 18 of "2022-02-14
    // 10:00:01.000" give "10:00:01".
    EXPECT_EQ(chart.tick_labels.front(), QStringLiteral("10:00:01"));
    if (c.automatic) {
      EXPECT_LT(chart.ticks.size(), 26u);
      continue;
    }
    EXPECT_EQ(chart.ticks.size(), static_cast<std::size_t>((c.records - 1) / c.spacing + 1));
    for (std::size_t k = 0; k < chart.ticks.size(); ++k) {
      // Ticks sit on rows 1, 1 + spacing, 1 + 2 × spacing and so on. For 101 records that is 1, 3,
      // 5 … 101.
      EXPECT_EQ(chart.ticks[k], 1.0 + static_cast<double>(k) * c.spacing) << c.records;
    }
    // Row 1 + spacing is received spacing seconds after row 1.
    EXPECT_EQ(chart.tick_labels[1].toStdString(),
              state().history.RecordAt(1 + c.spacing).RxTimestamp.substr(11, 8));
  }
}

TEST_F(WindowBrowsing, ChartLegendSitsBottomLeftBelowTheData) {
  window_->show();
  FillHistory(2);
  Click(52);
  const presentation::ChartSettings chart = Chart();
  EXPECT_TRUE(chart.legend_visible);
  // The legend lies below the plotted area, starts within 10 pixels of the left and is narrower
  // than half the chart.
  EXPECT_GE(chart.legend_rect.top(), chart.data_rect.bottom());
  EXPECT_LE(chart.legend_rect.bottom(), form().MSChart1->height());
  EXPECT_LT(chart.legend_rect.left(), 10);
  EXPECT_LT(chart.legend_rect.width(), form().MSChart1->width() / 2);
  EXPECT_EQ(chart.legend_texts, std::vector<QString>{QStringLiteral("SBand PA Curr")});
  // A single field in bar mode uses pen width 1, unlike the thick line of line mode.
  EXPECT_EQ(chart.pen_widths, std::vector<int>{1});
  EXPECT_EQ(chart.values[0][1], state().history.RecordAt(2).Values[52]);
}

TEST_F(WindowBrowsing, ChartReadsOutTheRecordUnderThePointer) {
  window_->show();
  FillHistory(3);
  Click(52);
  presentation::ChartView& chart = *form().MSChart1;
  // Lets pending events run before data_rect is read.
  QCoreApplication::processEvents();
  const QRect data = Chart().data_rect;
  // The first readout down a column of the plotted area, and how many pixels give one.
  const auto column = [&](int x) {
    QString first;
    int pixels = 0;
    for (int y = data.top(); y <= data.bottom(); ++y) {
      const QString readout = chart.ReadoutAt(QPoint(x, y));
      if (readout.isEmpty()) continue;
      if (first.isEmpty()) first = readout;
      ++pixels;
    }
    return std::make_pair(first, pixels);
  };
  // Row 2 of 3 is the middle third of the key axis (0.5 to 3.5).
  const int middle = data.left() + data.width() / 2;
  const double value = state().history.RecordAt(2).Values[52];
  const QString expected = QString::fromLatin1(state().history.RecordAt(2).RxTimestamp) +
                           QStringLiteral(" UTC\nSBand PA Curr: ") +
                           QString::number(value, 'g', 10);
  const auto [bar, bar_pixels] = column(middle);
  EXPECT_EQ(bar, expected);
  EXPECT_GT(bar_pixels, 20);                     // the whole bar answers
  // Two pixels in from the left edge is near key 0.5, before the first bar begins.
  EXPECT_EQ(column(data.left() + 2).second, 0);  // left of the first bar
  EXPECT_EQ(chart.ReadoutAt(QPoint(middle, data.bottom() + 20)), QString());  // on the axis

  form().Check1->click();  // lines answer only near their points
  QCoreApplication::processEvents();
  const auto [point, point_pixels] = column(middle);
  EXPECT_EQ(point, expected);
  EXPECT_GT(point_pixels, 0);
  // A line point answers in a band of fewer than 16 pixels, not over the bar's full height.
  EXPECT_LT(point_pixels, 16);
  // Each row takes a third of the width, so a sixth is half a row step: midway between the points
  // of rows 2 and 3.
  EXPECT_EQ(column(middle + data.width() / 6).second, 0);  // half-way to the next point
}

TEST_F(WindowBrowsing, ValueBoxesShowTheirFullTextAsTooltip) {
  FillHistory(1);
  // The window is never shown here, so the tooltips are set even for a window that is not visible.
  state().ShowRecord(1);
  for (const int field : {0, 52, 136}) {
    const QLineEdit* cell = form().Text1[static_cast<std::size_t>(field)];
    EXPECT_EQ(cell->toolTip(), cell->text()) << field;
  }
  EXPECT_FALSE(form().Text1[52]->toolTip().isEmpty());
  EXPECT_FALSE(form().Check1->toolTip().isEmpty());
  EXPECT_FALSE(form().Command1->toolTip().isEmpty());
}

}  // namespace
}  // namespace orvante::shell
