/*
 * Checks the browser's rules without any view: clamping of positions, the counter text, group
 * starts, which selections set the maximum, chart titles, and the texts built from one record.
 */
#include "presentation/browser.h"

#include <gtest/gtest.h>

#include "decoding/frame_history.h"
#include "presentation/chart_model.h"
#include "presentation/value_texts.h"

namespace orvante::presentation {
namespace {

TEST(BrowserRules, PositionsStayBetweenOneAndTheMaximum) {
  const struct {
    int position, maximum, moved, kept;
  } cases[] = {{5, 10, 5, 5}, {12, 10, 10, 10}, {0, 10, 1, 1}, {5, 0, 1, 1}, {-3, -1, 1, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(MovedPosition(c.position, c.maximum), c.moved) << c.position << "/" << c.maximum;
    EXPECT_EQ(PositionUnderMaximum(c.position, c.maximum), c.kept)
        << c.position << "/" << c.maximum;
  }
  // The counter text shows its numbers as given, without clamping.
  EXPECT_EQ(CounterText(3, 0), "#3 / 0");
}

TEST(BrowserRules, GroupsAndMaximumFields) {
  // Starts are expected only for the indexes shown. For example, 41 maps to 40 and 81 maps to 79,
  // while 39 and 82 have none.
  EXPECT_EQ(GroupStart(41), 40);
  EXPECT_EQ(GroupStart(81), 79);
  EXPECT_EQ(GroupStart(39), std::nullopt);
  EXPECT_EQ(GroupStart(82), std::nullopt);
  EXPECT_FALSE(SelectionSetsMaximum(0));
  EXPECT_TRUE(SelectionSetsMaximum(90));
  EXPECT_FALSE(SelectionSetsMaximum(91));
  EXPECT_EQ(ChartTitle(7), "Cmd fail code");
}

TEST(BrowserRules, RecordTextsAreTheValueTextsOfEveryField) {
  decoding::TelemetryRecord record;
  record.Values[10] = 1;
  record.Values[40] = 23.4375;
  record.RxTimestamp = "2022-02-17 21:56:40";
  const RecordTexts texts = TextsOfRecord(record);
  for (decoding::FieldIndex field = 0; field < decoding::FieldCount; ++field) {
    const auto i = static_cast<std::size_t>(field);
    EXPECT_EQ(texts.cells[i], ValueText(field, record.Values[i])) << field;
  }
  // 23.4375 is shown with two decimals, rounded to 23.44.
  EXPECT_EQ(texts.cells[40], "23.44");
  EXPECT_EQ(texts.rx_line, "RX Timestamp: 2022-02-17 21:56:40");
}

}  // namespace
}  // namespace orvante::presentation
