/*
 * Checks how the station's record browser writes to a RecordingView: the position counter, the
 * grid cells, the field buttons with their highlights, and the chart model for one field or a
 * group. BrowserTest fills the history directly through the test access, raising the browser
 * maximum after each append. Click copies the window's button handler: it sets the shift key
 * first, then the button, and then calls SelectField. Every value of record i is i, so each cell
 * and chart point shows which record was drawn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "decoding/field_catalogue.h"
#include "presentation/quiet_view.h"
#include "presentation/tests/recording_view.h"
#include "station/tests/station_test_access.h"

namespace orvante::station {
namespace {

using namespace presentation;
using Type = ChartModel::Type;

class BrowserTest : public testing::Test {
 protected:
  // Appends n records; record i holds i in every value and the stamp "2022-03-01 hh:mm:ss.fff".
  void Fill(int n, const std::string& stamp = "2022-03-01 14:05:09.250") {
    for (int i = 0; i < n; ++i) {
      // Taken before the append, so the new record's values equal its 1-based position: the third
      // record holds 3.
      const int position = station.history().Count() + 1;
      decoding::TelemetryRecord* record = History(station).AppendRecord();
      record->Values.fill(position);
      record->RxTimestamp = stamp;
      // Raising the maximum after each record lets the browser see every record arrive.
      station.SetBrowserMaximum(station.history().Count());
    }
  }

  // What the window does on a click of a field's button.
  void Click(decoding::FieldIndex field, bool shift = false) {
    // The shift state has to be set before SelectField, which reads it to choose between the group
    // chart and the field chart.
    keys.held = shift;
    view.options[static_cast<std::size_t>(field)] = true;
    station.SelectField(field);
  }

  RecordingView view;
  FakeKeyState keys;
  NoTurns pump;
  intake::FakeClock clock;
  Station station{view, keys, pump, clock};
};

TEST_F(BrowserTest, CounterAndGridFollowThePosition) {
  Fill(20);
  station.MoveBrowser(7);
  EXPECT_EQ(view.counter, "#7 / 20");
  EXPECT_EQ(view.cells[0], "7");
  // Cells 0 and 110 both read 7 because every value of record 7 is 7.
  EXPECT_EQ(view.cells[110], "7");
}

TEST_F(BrowserTest, MaximumBelowThePositionMovesItDown) {
  Fill(20);
  station.MoveBrowser(9);
  // After the reset, the first SetBrowserMaximum(1) is below position 9 and moves the position to
  // 1; the two later raises do not rewrite the counter.
  History(station).ResetHistory();
  Fill(3);
  EXPECT_EQ(station.browser_position(), 1);
  EXPECT_EQ(view.scroll_position, 1);
  EXPECT_EQ(view.scroll_maximum, 3);
  EXPECT_EQ(view.counter, "#1 / 1");  // written when the first frame moved it
}

TEST_F(BrowserTest, EmptyMaximumShowsNoRecord) {
  station.SetBrowserMaximum(0);
  view.cell_writes = 0;
  // With a maximum of 0 the refresh writes the counter but no cell.
  station.RefreshBrowser();
  EXPECT_EQ(view.counter, "#1 / 0");
  EXPECT_EQ(view.cell_writes, 0);
}

TEST_F(BrowserTest, TitleNamesTheFieldAndItsUnit) {
  Fill(2);
  Click(52);
  EXPECT_EQ(view.chart_title, "SBand PA Curr (mA)");
  Click(7);
  EXPECT_EQ(view.chart_title, "Cmd fail code");
}

TEST_F(BrowserTest, ExactlyOneCellAndOneButtonAfterSelectionsOnTwoTabs) {
  Fill(2);
  // Fields 20 and 100 are on different tabs, yet only the last one clicked stays highlighted.
  Click(20);   // tab #1
  Click(100);  // tab #3
  EXPECT_EQ(std::count(view.options.begin(), view.options.end(), true), 1);
  EXPECT_TRUE(view.options[100]);
  EXPECT_EQ(std::count(view.backgrounds.begin(), view.backgrounds.end(), kHighlight), 1);
  EXPECT_EQ(view.backgrounds[100], kHighlight);
  EXPECT_EQ(view.backgrounds[20], kWhite);
  EXPECT_EQ(station.selected_field(), 100);
}

TEST_F(BrowserTest, OnlyFieldsOneToNinetySetTheMaximum) {
  Fill(5);
  // Clicking 0, 91 or 136 leaves the maximum at 77; clicking 1 or 90 resets it to the history
  // count, 5.
  for (const decoding::FieldIndex field : {0, 91, 136, 1, 90}) {
    station.SetBrowserMaximum(77);
    Click(field);
    EXPECT_EQ(station.browser_maximum(), field >= 1 && field <= 90 ? 5 : 77) << field;
  }
}

TEST_F(BrowserTest, LiveFrameWhileBrowsingShowsRecordOneAndKeepsThePosition) {
  Fill(10);
  station.MoveBrowser(9);
  Fill(1);  // a new frame raises the maximum, then the selection runs again
  // The grid shows record 1 while the counter keeps position 9 over the new maximum of 11.
  station.SelectField(station.selected_field());
  EXPECT_EQ(view.counter, "#9 / 11");
  EXPECT_EQ(view.cells[0], "1");
}

TEST_F(BrowserTest, ShiftChoosesTheGroupChartOrNone) {
  Fill(4);
  // With shift, field 41 draws a chart for its three-field group; the title still names the
  // clicked field.
  Click(41, true);
  EXPECT_EQ(view.chart_title, "CIP temp 2 (C)");
  EXPECT_EQ(view.chart.columns, 3);
  EXPECT_EQ(view.chart.legend_texts,
            (std::vector<std::string>{"CIP temp 1", "CIP temp 2", "CIP temp 3"}));
  EXPECT_EQ(view.chart.colours, (std::vector<Rgb>{{70, 130, 180}, {34, 139, 34}, {176, 48, 96}}));

  const int drawn = view.charts_drawn;
  station.MoveBrowser(3);
  Click(43, true);
  // charts_drawn is unchanged, so shift on field 43 draws no group chart and only the title
  // follows the click.
  EXPECT_EQ(view.charts_drawn, drawn);
  EXPECT_EQ(view.chart_title, "UHF Temperature (C)");
  EXPECT_EQ(view.cells[0], "3");  // the browser's record, not record 1

  // Each group starts at 40, 69, 73, 76 or 79 and has three fields; a shift-click on any of them
  // puts the first field's caption first in the legend.
  for (const decoding::FieldIndex first : {40, 69, 73, 76, 79}) {
    for (int k = 0; k < 3; ++k) {
      Click(first + k, true);
      EXPECT_EQ(view.chart.legend_texts.front(), decoding::FieldCaption(first)) << first + k;
    }
  }
}

TEST_F(BrowserTest, FieldChartHoldsEveryRecordAndShowsRecordOne) {
  Fill(3, "2022-03-01 14:05:09.250");
  // Shorter stamps test the row labels: the text after the date is kept, so "2022-02-17 2" gives
  // "2" and a bare date gives "".
  Fill(1, "2022-02-17 21:56:40");
  Fill(1, "2022-02-17 2");
  Fill(1, "2022-02-17");
  station.MoveBrowser(5);
  Click(9);
  const ChartModel& chart = view.chart;
  EXPECT_EQ(chart.rows, 6);
  EXPECT_EQ(chart.columns, 1);
  EXPECT_EQ(chart.series, (std::vector<std::vector<double>>{{1, 2, 3, 4, 5, 6}}));
  EXPECT_EQ(chart.row_labels,
            (std::vector<std::string>{"14:05:09", "14:05:09", "14:05:09", "21:56:40", "2", ""}));
  EXPECT_EQ(chart.legend_texts, std::vector<std::string>{"Eclipse State ADCS"});
  EXPECT_EQ(chart.type, Type::Bars);
  EXPECT_EQ(chart.line_width, 1);
  EXPECT_EQ(view.cells[0], "1");
  EXPECT_EQ(view.counter, "#5 / 6");
}

TEST_F(BrowserTest, LabelSpacing) {
  // Up to 100 rows there is no label spacing; above that it grows: 101 and 125 rows give 2, 175
  // gives 4, and 1000 gives 20.
  const struct {
    int rows;
    int spacing;
  } cases[] = {{100, 0}, {101, 2}, {125, 2}, {175, 4}, {1000, 20}};
  for (const auto& c : cases) {
    // Only the difference is added, so the history grows from case to case.
    Fill(c.rows - station.history().Count());
    Click(1);
    EXPECT_EQ(view.chart.label_spacing, c.spacing) << c.rows;
  }
}

TEST_F(BrowserTest, BarBoxRedrawsTheFieldChartAndGroupsKeepItsType) {
  Fill(3);
  Click(41, true);
  station.MoveBrowser(2);
  // Clearing the box redraws the selected field's chart even after a group chart, as thick lines;
  // the grid shows record 1 while the counter keeps position 2.
  station.SetBarChart(false);
  EXPECT_EQ(view.chart.columns, 1);  // the field chart, also after a group chart
  EXPECT_EQ(view.chart.type, Type::Lines);
  EXPECT_EQ(view.chart.line_width, ChartModel::kThickLine);
  EXPECT_EQ(view.cells[0], "1");
  EXPECT_EQ(view.counter, "#2 / 3");

  // A group chart drawn while the box is clear keeps the Lines type.
  Click(41, true);
  EXPECT_EQ(view.chart.columns, 3);
  EXPECT_EQ(view.chart.type, Type::Lines);

  station.SetBarChart(true);
  Click(41, true);
  EXPECT_EQ(view.chart.type, Type::Bars);
  EXPECT_EQ(view.chart.line_width, 1);
}

TEST_F(BrowserTest, EmptyHistoryGivesAnEmptyChartAndLeavesTheGrid) {
  // An empty history gives a chart with zero rows and one empty series, and the cleared cell stays
  // empty.
  station.ClearCells();
  station.SetBrowserMaximum(0);
  Click(0);
  EXPECT_EQ(view.chart.rows, 0);
  EXPECT_TRUE(view.chart.series.front().empty());
  EXPECT_EQ(view.cells[0], "");
}

}  // namespace
}  // namespace orvante::station
