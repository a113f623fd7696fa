/*
 * Tests browsing in the main window. Clicking a field button selects that one field across all
 * tabs, marks its value cell pale yellow and charts it, while a shift-click charts the field's
 * group. The scroll bar moves a browser position that drives the counter, the grid and the
 * receive-stamp line. ChartSettings exposes what the chart view drew (values, ticks, legend,
 * rectangles) for checking. The fixture clicks through QTest so the window's own handlers run, and
 * it holds the fake key state to turn a click into a shift-click.
 */
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest/QTest>

#include "presentation/qt/chart_view.h"
#include "window/tests/window_fixture.h"

namespace orvante::window {
namespace {

// The Base palette colour that marks the highlighted value cell; every other cell is white.
constexpr QColor kPaleYellow{255, 255, 192};

class WindowBrowsing : public WindowTest {
 protected:
  void Click(decoding::FieldIndex field) {
    QRadioButton* option = form().field_buttons[static_cast<std::size_t>(field)];
    // The button sits two widgets below its tab page, so that page is made current first, or the
    // click would land on a hidden button.
    form().tabs->setCurrentWidget(option->parentWidget()->parentWidget());
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
  }
  void ShiftClick(decoding::FieldIndex field) {
    // The window reads shift from the fake key state, which reports it held only while this click
    // runs.
    keys_.held = true;
    Click(field);
    keys_.held = false;
  }
  // Highlighted cells and selected buttons, which must be the same single field.
  std::pair<std::vector<int>, std::vector<int>> Selection() const {
    std::vector<int> highlighted, selected;
    for (int i = 0; i < decoding::FieldCount; ++i) {
      const auto k = static_cast<std::size_t>(i);
      // A cell counts as highlighted only by its Base colour, so a second highlighted cell or a
      // stray checked button shows up as an extra entry.
      if (form().value_cells[k]->palette().color(QPalette::Base) == kPaleYellow)
        highlighted.push_back(i);
      if (form().field_buttons[k]->isChecked()) selected.push_back(i);
    }
    return {highlighted, selected};
  }
  presentation::ChartSettings Chart() const { return form().chart->Settings(); }

  void ScrollTo(int position) {
    form().browser_scroll->setSliderPosition(position);
    // triggerAction(SliderMove) applies the slider position as a user drag would, so the handlers
    // tied to the slider's action run.
    form().browser_scroll->triggerAction(QAbstractSlider::SliderMove);
  }
};

TEST_F(WindowBrowsing, OneCellHighlightedAndOneButtonSelectedAcrossTabs) {
  window_->show();
  FillHistory(5);
  // Field 52 is titled "SBand PA Curr (mA)" and charted alone.
  Click(52);
  EXPECT_EQ(Selection(), (std::pair<std::vector<int>, std::vector<int>>{{52}, {52}}));
  EXPECT_EQ(form().chart_frame->title(), QStringLiteral("SBand PA Curr (mA)"));
  EXPECT_EQ(station().selected_field(), 52);

  Click(7);
  EXPECT_EQ(Selection(), (std::pair<std::vector<int>, std::vector<int>>{{7}, {7}}));
  EXPECT_EQ(form().chart_frame->title(), QStringLiteral("Cmd fail code"));

  Click(7);  // the selected button stays selected
  EXPECT_EQ(Selection(), (std::pair<std::vector<int>, std::vector<int>>{{7}, {7}}));
  EXPECT_EQ(form().value_cells[7]->palette().color(QPalette::Base), kPaleYellow);
  EXPECT_EQ(form().value_cells[52]->palette().color(QPalette::Base), QColor(Qt::white));
}

TEST_F(WindowBrowsing, ShiftClickDrawsTheGroupChartUnderTheClickedFieldsTitle) {
  window_->show();
  FillHistory(4);
  ShiftClick(41);
  presentation::ChartSettings chart = Chart();
  ASSERT_EQ(chart.values.size(), 3u);
  EXPECT_EQ(chart.legend_texts,
            (std::vector<QString>{QStringLiteral("CIP temp 1"), QStringLiteral("CIP temp 2"),
                                  QStringLiteral("CIP temp 3")}));
  // One colour per group member, in legend order.
  EXPECT_EQ(chart.colours, (std::vector<QColor>{{70, 130, 180}, {34, 139, 34}, {176, 48, 96}}));
  EXPECT_TRUE(chart.bars);
  // Values are indexed series first, then row from zero: values[2][3] is the third series at
  // record 4, here field 42.
  EXPECT_EQ(chart.values[2][3], station().history().RecordAt(4).Values[42]);
  EXPECT_TRUE(form().chart_frame->title().startsWith(QStringLiteral("CIP temp 2")));

  ShiftClick(43);  // in no group: the chart keeps the group
  EXPECT_EQ(Chart().values.size(), 3u);
  EXPECT_TRUE(form().chart_frame->title().startsWith(QStringLiteral("UHF Temperature")));

  form().bar_chart_box->click();  // lines, single field of the selection
  chart = Chart();
  EXPECT_FALSE(chart.bars);
  EXPECT_EQ(chart.values.size(), 1u);
  // With bars off, only the clicked field is drawn as a single thick line.
  EXPECT_EQ(chart.pen_widths, std::vector<int>{presentation::ChartView::kThickPixels});

  // Shift-clicking in line mode draws the whole group of three as lines, with no return to bars.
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
  EXPECT_EQ(form().browser_scroll->maximum(), 20);
  EXPECT_EQ(form().counter_box->text(), QStringLiteral("#1 / 20"));

  ScrollTo(7);
  EXPECT_EQ(form().counter_box->text(), QStringLiteral("#7 / 20"));
  EXPECT_EQ(station().browser_position(), 7);
  // ValueText formats field 1 of record 7 the way the grid does, so the cell must match it
  // exactly.
  const std::string record7 = presentation::ValueText(1, station().history().RecordAt(7).Values[1]);
  EXPECT_EQ(form().value_cells[1]->text().toStdString(), record7);
  EXPECT_TRUE(form().rx_stamp_line->text().contains(QStringLiteral("10:00:07")));

  // Clicking "B" redraws and shows record 1; the browser keeps its place.
  form().bar_chart_box->click();
  EXPECT_EQ(form().counter_box->text(), QStringLiteral("#7 / 20"));
  // The stamp line now shows record 1, while the counter still reads #7.
  EXPECT_TRUE(form().rx_stamp_line->text().contains(QStringLiteral("10:00:01")));
}

TEST_F(WindowBrowsing, LoweringTheMaximumBelowThePositionMovesTheBrowser) {
  window_->show();
  FillHistory(10);
  Click(3);
  ScrollTo(9);
  // A maximum of 6 below position 9 clamps the scroll value to 6, and the counter and stamp line
  // follow to record 6.
  station().SetBrowserMaximum(6);
  EXPECT_EQ(form().browser_scroll->maximum(), 6);
  EXPECT_EQ(form().browser_scroll->value(), 6);
  EXPECT_EQ(form().counter_box->text(), QStringLiteral("#6 / 6"));
  EXPECT_TRUE(form().rx_stamp_line->text().contains(QStringLiteral("10:00:06")));

  // After a reset the first decoded frame sets the maximum to 1, and the browser follows.
  History(station()).ResetHistory();
  FillHistory(4);
  EXPECT_EQ(form().browser_scroll->maximum(), 4);
  EXPECT_EQ(form().browser_scroll->value(), 1);
  EXPECT_EQ(form().counter_box->text(), QStringLiteral("#1 / 1"));

  Click(0);  // field 0 leaves the maximum alone
  Click(100);
  EXPECT_EQ(form().browser_scroll->maximum(), 4);
}

TEST_F(WindowBrowsing, BrowsingDoesNotRedrawTheChart) {
  window_->show();
  FillHistory(3);
  Click(3);
  // Record 4 is stored after the chart was drawn; scrolling to it updates the counter, but the
  // chart keeps its 3 rows.
  StoreBeacon(station(), 4);
  ScrollTo(4);
  EXPECT_EQ(Chart().rows, 3);
  EXPECT_EQ(form().counter_box->text(), QStringLiteral("#4 / 4"));
}

TEST_F(WindowBrowsing, LabelSpacingFollowsTheNumberOfRecords) {
  window_->resize(window_->sizeHint());
  window_->show();
  struct Case {
    int records;
    bool automatic;
    int spacing;
  };
  // Up to 100 records the chart picks its own labels; above that the spacing is fixed, e.g. 1000
  // records with spacing 20 give (999 / 20) + 1 = 50 ticks at rows 1, 21, ..., 981, and 101
  // records with spacing 2 give 51 ticks at 1, 3, ..., 101.
  for (const Case c : {Case{100, true, 0}, Case{101, false, 2}, Case{1000, false, 20}}) {
    // Each case resets the history so the record counts do not add up.
    History(station()).ResetHistory();
    FillHistory(c.records);
    Click(3);
    const presentation::ChartSettings chart = Chart();
    EXPECT_EQ(chart.rows, c.records);
    EXPECT_EQ(chart.automatic_labels, c.automatic) << c.records;
    ASSERT_FALSE(chart.ticks.empty());
    EXPECT_EQ(chart.tick_labels.front(), QStringLiteral("10:00:01"));
    if (c.automatic) {
      EXPECT_LT(chart.ticks.size(), 26u);
      continue;
    }
    EXPECT_EQ(chart.ticks.size(), static_cast<std::size_t>((c.records - 1) / c.spacing + 1));
    for (std::size_t k = 0; k < chart.ticks.size(); ++k) {
      EXPECT_EQ(chart.ticks[k], 1.0 + static_cast<double>(k) * c.spacing) << c.records;
    }
    // Row 1 + spacing is received spacing seconds after row 1.
    EXPECT_EQ(chart.tick_labels[1].toStdString(),
              station().history().RecordAt(1 + c.spacing).RxTimestamp.substr(11, 8));
  }
}

// A chart made before the window is first shown waits for the window's size: shown, it is
// the picture of a chart made while the window is on screen.
TEST_F(WindowBrowsing, AChartMadeBeforeTheFirstShowIsDrawnAtItsSizeWhenShown) {
  FillHistory(40);
  Click(3);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));

  QTemporaryDir other_folder;
  std::ofstream(other_folder.filePath(QStringLiteral("conf.ini")).toStdString(), std::ios::binary)
      << "TCP_SERVER=localhost\r\nTCP_PORT=8100\r\n";
  // A second window in its own folder, shown before it has data, gives the reference picture.
  MainWindow on_screen(other_folder.path(), Platform{&keys_, &dialog_, &messages_, &pump_});
  on_screen.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&on_screen));
  for (int n = 1; n <= 40; ++n)
    StoreBeacon(on_screen.station(), n);
  on_screen.Option1_Click(3);
  // Lets the pending layout and paint events finish before both charts are grabbed.
  QCoreApplication::processEvents();

  const QImage made_before = form().chart->grab().toImage();
  EXPECT_EQ(made_before, on_screen.controls().chart->grab().toImage());
  EXPECT_EQ(Chart().rows, 40);
  // A data rectangle wider than half the widget shows that the chart was laid out at the shown
  // size.
  EXPECT_GT(Chart().data_rect.width(), form().chart->width() / 2);
}

TEST_F(WindowBrowsing, ChartLegendSitsBottomLeftBelowTheData) {
  window_->show();
  FillHistory(2);
  Click(52);
  const presentation::ChartSettings chart = Chart();
  EXPECT_TRUE(chart.legend_visible);
  // The legend lies below the data, inside the widget, near its left edge and narrower than half
  // its width.
  EXPECT_GE(chart.legend_rect.top(), chart.data_rect.bottom());
  EXPECT_LE(chart.legend_rect.bottom(), form().chart->height());
  EXPECT_LT(chart.legend_rect.left(), 10);
  EXPECT_LT(chart.legend_rect.width(), form().chart->width() / 2);
  EXPECT_EQ(chart.legend_texts, std::vector<QString>{QStringLiteral("SBand PA Curr")});
  EXPECT_EQ(chart.pen_widths, std::vector<int>{1});
  // values[0][1] is the single series at record 2.
  EXPECT_EQ(chart.values[0][1], station().history().RecordAt(2).Values[52]);
}

TEST_F(WindowBrowsing, ChartReadsOutTheRecordUnderThePointer) {
  window_->show();
  FillHistory(3);
  Click(52);
  presentation::ChartView& chart = *form().chart;
  QCoreApplication::processEvents();
  const QRect data = Chart().data_rect;
  // The first readout down a column of the plotted area, and how many pixels give one.
  const auto column = [&](int x) {
    QString first;
    int pixels = 0;
    // Scans every pixel row inside the data rectangle and counts those that give a readout.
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
  const double value = station().history().RecordAt(2).Values[52];
  // A readout is the receive stamp with " UTC", a line break, then the legend name and the value
  // to 10 significant digits.
  const QString expected = QString::fromLatin1(station().history().RecordAt(2).RxTimestamp) +
                           QStringLiteral(" UTC\nSBand PA Curr: ") +
                           QString::number(value, 'g', 10);
  const auto [bar, bar_pixels] = column(middle);
  EXPECT_EQ(bar, expected);
  EXPECT_GT(bar_pixels, 20);                     // the whole bar answers
  EXPECT_EQ(column(data.left() + 2).second, 0);  // left of the first bar
  EXPECT_EQ(chart.ReadoutAt(QPoint(middle, data.bottom() + 20)), QString());  // on the axis

  form().bar_chart_box->click();  // lines answer only near their points
  QCoreApplication::processEvents();
  const auto [point, point_pixels] = column(middle);
  EXPECT_EQ(point, expected);
  EXPECT_GT(point_pixels, 0);
  EXPECT_LT(point_pixels, 16);
  // The axis spans 3 rows over the data width, so one row is width / 3 and width / 6 is half-way
  // between rows 2 and 3.
  EXPECT_EQ(column(middle + data.width() / 6).second, 0);  // half-way to the next point
}

TEST_F(WindowBrowsing, ValueBoxesShowTheirFullTextAsTooltip) {
  FillHistory(1);
  // The window is never shown here; ShowRecord alone fills the cells and their tooltips.
  station().ShowRecord(1);
  for (const int field : {0, 52, 136}) {
    const QLineEdit* cell = form().value_cells[static_cast<std::size_t>(field)];
    EXPECT_EQ(cell->toolTip(), cell->text()) << field;
  }
  EXPECT_FALSE(form().value_cells[52]->toolTip().isEmpty());
  EXPECT_FALSE(form().bar_chart_box->toolTip().isEmpty());
  EXPECT_FALSE(form().snapshot_button->toolTip().isEmpty());
}

}  // namespace
}  // namespace orvante::window
