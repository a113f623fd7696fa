/*
 * These tests drive ArchiveDialog with a counting function that records each range it is asked
 * about and answers `frames_`, with "now" fixed at 10:00:00.500 UTC. The first test checks the
 * presets and the count text that follows each change. The second checks date-times typed over the
 * selection.
 */
#include "window/archive_dialog.h"

#include <gtest/gtest.h>

#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <vector>

namespace orvante::window {
namespace {

class ArchiveDialogTest : public testing::Test {
 protected:
  // The ranges the dialog counted, and what it is told.
  std::vector<archive::TimeRange> asked_;
  std::int64_t frames_ = 0;
  // Declared after asked_ and frames_, so both exist before the dialog's constructor makes its
  // first count.
  ArchiveDialog dialog_{
      [this](const archive::TimeRange& range) {
        asked_.push_back(range);
        return frames_;
      },
      QDateTime::fromString(QStringLiteral("2022-02-18T10:00:00.500Z"), Qt::ISODateWithMs)};
  QPushButton* Button(const char* name) {
    return dialog_.findChild<QPushButton*>(QLatin1String(name));
  }
};

TEST_F(ArchiveDialogTest, PresetsEndWithNowsSecondAndTheCountFollowsEveryChange) {
  // Now at 10:00:00.500 rounds up to the next whole second, 10:00:01.000, and the first range
  // starts a day before it.
  EXPECT_EQ(dialog_.Range().from, "2022-02-17 10:00:01.000") << "the last day at first";
  EXPECT_EQ(dialog_.Range().to, "2022-02-18 10:00:01.000");
  // The constructor counts exactly once.
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(dialog_.count()->text(), QStringLiteral("No frames in this range"));
  EXPECT_FALSE(dialog_.load()->isEnabled());

  // With 2500 frames, the text tells that only the newest 1000 are loaded, and loading is enabled.
  frames_ = 2500;
  QTest::mouseClick(Button("ArchiveLastHour"), Qt::LeftButton);
  EXPECT_EQ(asked_.back().from, "2022-02-18 09:00:01.000");
  EXPECT_EQ(dialog_.count()->text(),
            QStringLiteral("2500 frames in this range: the newest 1000 are loaded"));
  EXPECT_TRUE(dialog_.load()->isEnabled());

  QTest::mouseClick(Button("ArchiveLastWeek"), Qt::LeftButton);
  EXPECT_EQ(asked_.back().from, "2022-02-11 10:00:01.000");
  EXPECT_EQ(asked_.back().to, "2022-02-18 10:00:01.000");

  frames_ = 7;
  const std::size_t before = asked_.size();
  // Moving the start six days forward, from 02-11 to 02-17, leads to exactly one new count.
  dialog_.from()->setDateTime(dialog_.from()->dateTime().addDays(6));
  ASSERT_EQ(asked_.size(), before + 1);
  EXPECT_EQ(asked_.back().from, "2022-02-17 10:00:01.000");
  EXPECT_EQ(dialog_.count()->text(), QStringLiteral("7 frames in this range"));
}

// Ctrl+A selects the whole field, the typed text replaces it, and Tab commits it. The first case
// shows single-digit parts padded to two digits.
TEST_F(ArchiveDialogTest, AWholeDateTimeTypedOverTheSelectionIsTaken) {
  const struct {
    QDateTimeEdit* edit;
    const char* typed;
    const char* shown;
  } cases[] = {{dialog_.from(), "2021-3-4 5:6:7", "2021-03-04 05:06:07"},
               {dialog_.to(), "2021-12-31 23:59:58", "2021-12-31 23:59:58"},
               {dialog_.from(), "2021-03-04 05:06:07", "2021-03-04 05:06:07"}};
  for (const auto& [edit, typed, shown] : cases) {
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QLatin1String(typed));
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(edit->text(), QLatin1String(shown)) << typed;
  }
  // The last typed start wins, and the range the dialog gives matches the last range it counted.
  EXPECT_EQ(dialog_.Range().from, "2021-03-04 05:06:07.000");
  EXPECT_EQ(dialog_.Range().to, "2021-12-31 23:59:58.000");
  EXPECT_EQ(asked_.back().from, "2021-03-04 05:06:07.000");
  EXPECT_EQ(asked_.back().to, "2021-12-31 23:59:58.000");
}

}  // namespace
}  // namespace orvante::window
