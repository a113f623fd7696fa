/*
 * Checks limits.ini from the window's side. The file is written with its default text at first
 * start and read at each start, with bad lines named in the status line and in the station window.
 * Values out of limits are marked in the value cells and the chart, and LimitsDialog writes the
 * file and applies it at once. ValueIn decodes a beacon apart from the window, so a test can set
 * limits exactly at or near a known value. Restart destroys the window and builds a new one in the
 * same folder, which is how a rewritten file gets read.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include "decoding/beacon_decoder.h"
#include "presentation/limits.h"
#include "presentation/qt/chart_view.h"
#include "settings/limits_file.h"
#include "tests/support/temp_folder.h"
#include "window/limits_dialog.h"
#include "window/station_window.h"
#include "window/tests/window_fixture.h"

namespace orvante::window {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

constexpr decoding::FieldIndex kCipTemp1 = 40;
// Field 111 is named by its index in the file written below, to show that a section may use the
// index instead of the caption.
constexpr decoding::FieldIndex kSp0Voltage = 111;

// Decodes beacon n in its own buffer, apart from the station, which gives the value the window
// shows for that field after FillHistory(1).
double ValueIn(int beacon, decoding::FieldIndex field) {
  decoding::FrameBuffer buffer;
  const std::string octets = BeaconOctets(beacon);
  buffer.StoreRun(std::vector<std::uint8_t>(octets.begin(), octets.end()), 1);
  decoding::TelemetryRecord record;
  decoding::DecodeValues(buffer, record);
  return record.Values[static_cast<std::size_t>(field)];
}

// The written text must read back as the same double, since the chart check below compares the
// limit lines exactly.
std::string Number(double value) {
  return presentation::LimitNumberText(value);
}

class WindowLimits : public WindowTest {
 protected:
  std::string LimitsPath() const {
    return folder_.filePath(QStringLiteral("limits.ini")).toStdString();
  }
  void Restart() {
    // The program ends (and lets go of its station folder) before it starts again.
    window_.reset();
    // Same folder and services, so the new window reads the limits.ini the test has just
    // rewritten.
    window_ = std::make_unique<MainWindow>(folder_.path(),
                                           Platform{&keys_, &dialog_, &messages_, &pump_});
  }
  QLineEdit* Cell(decoding::FieldIndex field) {
    return form().value_cells[static_cast<std::size_t>(field)];
  }
  QString Status() { return form().status_line->text(); }
};

TEST_F(WindowLimits, TheFileIsReadAtStartItsBadLinesNamedAndValuesOutOfLimitsMarked) {
  // Written at the first start, with no limits: nothing is marked.
  EXPECT_EQ(test_support::ReadFile(LimitsPath()), settings::DefaultLimitsFileText());
  FillHistory(1);
  station().MoveBrowser(1);
  EXPECT_FALSE(Cell(kCipTemp1)->font().bold());
  EXPECT_EQ(Cell(kCipTemp1)->toolTip(), Cell(kCipTemp1)->text());

  // CIP temp 1 reaches its yellow high limit exactly; SP0 voltage is below its red low one.
  std::ofstream(LimitsPath(), std::ios::binary)
      << "[CIP temp 1]\r\nYELLOW_HIGH=" << Number(ValueIn(1, kCipTemp1))
      << "\r\nRED_HIGH=" << Number(ValueIn(1, kCipTemp1) + 100) << "\r\n[" << kSp0Voltage
      << "]\r\nRED_LOW=" << Number(ValueIn(1, kSp0Voltage) + 1)
      << "\r\n[CIP tmp 9]\r\nRED_LOW=1\r\n";
  Restart();
  EXPECT_THAT(Status().toStdString(),
              HasSubstr("; limits.ini line 6: no field has the caption or index \"CIP tmp 9\""));
  FillHistory(1);
  station().MoveBrowser(1);
  // The value equals its yellow high, so reaching a limit counts as crossing it; the red high is
  // 100 above and is not reached.
  EXPECT_TRUE(Cell(kCipTemp1)->font().bold());
  EXPECT_EQ(Cell(kCipTemp1)->palette().color(QPalette::Text), QColor(168, 104, 0));
  // The tooltip keeps the whole value text first.
  EXPECT_EQ(Cell(kCipTemp1)->toolTip().toStdString(),
            Cell(kCipTemp1)->text().toStdString() + "\n" +
                presentation::LimitsTooltip(station().limits(), kCipTemp1, ValueIn(1, kCipTemp1)));
  EXPECT_THAT(Cell(kCipTemp1)->toolTip().toStdString(), HasSubstr("\nyellow high\n"));
  // SP0 voltage is 1 below its red low, so it takes the red text colour.
  EXPECT_EQ(Cell(kSp0Voltage)->palette().color(QPalette::Text), QColor(200, 0, 0));
  EXPECT_THAT(Cell(kSp0Voltage)->toolTip().toStdString(), HasSubstr("\nred low\n"));
  // The selection keeps its own background beside the marks.
  station().SelectField(kCipTemp1);
  EXPECT_EQ(Cell(kCipTemp1)->palette().color(QPalette::Base), QColor(255, 255, 192));
  EXPECT_TRUE(Cell(kCipTemp1)->font().bold());
  EXPECT_FALSE(Cell(0)->font().bold());
  // The chart of the field: its yellow and red zones behind the bar, a line at each limit.
  const presentation::ChartSettings chart = form().chart->Settings();
  // There are two bands, yellow and red, and a line at each of the yellow high and red high
  // values.
  EXPECT_EQ(chart.limit_bands, 2);
  EXPECT_EQ(chart.limit_lines,
            (std::vector<double>{ValueIn(1, kCipTemp1), ValueIn(1, kCipTemp1) + 100}));

  window_->OnShowStation();
  StationWindow* station_window = window_->station_window();
  ASSERT_NE(station_window, nullptr);
  const auto value = [&](const char* label) {
    return station_window->ValueOf(QStringLiteral("Limits"), QString::fromLatin1(label))
        .toStdString();
  };
  // Two fields have limits; the unknown section adds none.
  EXPECT_EQ(value("File"), LimitsPath() + " (2 fields have limits)");
  EXPECT_EQ(value("limits.ini line 6"), "no field has the caption or index \"CIP tmp 9\"");
  EXPECT_EQ(value("Out of limits now"), "none") << "imported records raise no events";

  station_window->findChild<QPushButton*>(QStringLiteral("ClearLimitsButton"))->click();
  // The clear button records its time in the window state file; the 23 characters are not checked
  // any further.
  const QSettings state(folder_.filePath(QString::fromLatin1(MainWindow::kWindowStateFile)),
                        QSettings::IniFormat);
  const QString cleared = state.value(QStringLiteral("limits_cleared_at")).toString();
  EXPECT_EQ(cleared.size(), 23);
  // Refresh rebuilds the rows, so the label carries the new clearing time.
  station_window->Refresh();
  EXPECT_EQ(station_window->ValueOf(QStringLiteral("Limits"),
                                    QStringLiteral("Left their limits since ") + cleared),
            QStringLiteral("none"));
}

TEST_F(WindowLimits, TheDialogWritesTheFileAndTheLimitsTakeEffectAtOnce) {
  FillHistory(1);
  station().MoveBrowser(1);
  const std::string red_high = Number(ValueIn(1, kCipTemp1));
  QString first_problem;
  bool open_after_bad_save = false;
  // Queued before EditLimits, which shows the dialog modally. The lambda first saves a bad value,
  // which must leave the dialog open with a problem, then saves good values.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<LimitsDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    const auto box = [&](const char* key) {
      return dialog->findChild<QLineEdit*>(QString::fromLatin1(key));
    };
    EXPECT_EQ(box("YELLOW_TEXTS"), nullptr) << "a number field has no texts";
    box("RED_HIGH")->setText(QStringLiteral("warm"));
    dialog->save()->click();
    first_problem = dialog->problem();
    open_after_bad_save = dialog->isVisible();
    box("RED_HIGH")->setText(QString::fromLatin1(red_high));
    box("PERSISTENCE")->setText(QStringLiteral("3"));
    dialog->save()->click();
  });
  window_->EditLimits(kCipTemp1);

  EXPECT_TRUE(open_after_bad_save);
  EXPECT_THAT(first_problem.toStdString(), StartsWith("Red high: "));
  // Reads the file back the way the program does: it must have no problems, and only red_high and
  // persistence set for the field.
  const settings::LimitsFileRead read = settings::ReadLimitsFile(LimitsPath());
  EXPECT_TRUE(read.content.problems.empty());
  presentation::FieldLimits expected;
  expected.red_high = ValueIn(1, kCipTemp1);
  expected.persistence = 3;
  EXPECT_EQ(read.content.limits[kCipTemp1], expected);
  // The rest of the default file is kept as it was.
  EXPECT_THAT(test_support::ReadFile(LimitsPath()), HasSubstr(";[SP0 Voltage]\r\n"));
  EXPECT_EQ(station().limits().Of(kCipTemp1), expected);
  // The value equals the new red high, so it is marked red at once, without a restart.
  EXPECT_EQ(Cell(kCipTemp1)->palette().color(QPalette::Text), QColor(200, 0, 0));
  EXPECT_EQ(Status().toStdString(), LimitsPath() + " has been written");
}

}  // namespace
}  // namespace orvante::window
