/*
 * Drives the real main window through keys, the mouse wheel and restarts. It covers menu titles
 * and shortcuts, shortcuts reaching their commands, keys and wheel notches moving the record
 * browser, Escape closing the secondary windows, settings that come back after a restart, the
 * grid's font and palette, and the status line's tooltip. WindowKeyboard adds Restart, which
 * builds a new window over the same folder so that what the old one saved is read back, and Wheel,
 * which sends a vertical wheel event to the middle of a widget.
 */
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QWheelEvent>
#include <QtTest/QTest>

#include "presentation/qt/chart_view.h"
#include "window/tests/window_fixture.h"

namespace orvante::window {
namespace {

class WindowKeyboard : public WindowTest {
 protected:
  void Restart() {
    // The old window is closed before the new one is built: make_unique runs before the assignment
    // destroys the old window, and the next window reads its place, tab and field from what is
    // already saved.
    window_->close();
    window_ = std::make_unique<MainWindow>(folder_.path(),
                                           Platform{&keys_, &dialog_, &messages_, &pump_});
  }
  void Wheel(QWidget* over, int delta) {
    // The event is aimed at the widget's centre; in Qt's units a delta of 120 is one notch of a
    // common wheel.
    const QPointF at(over->width() / 2.0, over->height() / 2.0);
    QWheelEvent event(at, over->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(over, &event);
  }
};

TEST_F(WindowKeyboard, MenusHaveMnemonicsAndTheListedShortcuts) {
  QStringList titles;
  for (QAction* entry : window_->menuBar()->actions())
    titles << entry->text();
  EXPECT_EQ(titles, (QStringList{QStringLiteral("&File"), QStringLiteral("&TLM File"),
                                 QStringLiteral("&View"), QStringLiteral("&Info")}));
  const std::pair<QAction*, const char*> shortcuts[] = {
      {form().open_kiss_file, "Ctrl+O"},     {form().open_server_log, "Ctrl+Shift+O"},
      {form().open_archive, "Ctrl+Shift+A"}, {form().exit, "Ctrl+Q"},
      {form().write_csv_file, "Ctrl+S"},     {form().export_history, "Ctrl+E"},
      {form().write_tlm_file, "Ctrl+T"},     {form().show_station, "Ctrl+I"},
      {form().follow_newest, "Ctrl+F"},      {form().refresh_chart, "F5"},
      {form().bar_chart, "Ctrl+B"},          {form().about, "F1"}};
  QStringList seen;
  for (const auto& [action, keys] : shortcuts) {
    EXPECT_EQ(action->shortcut().toString(), QLatin1String(keys)) << keys;
    // Each shortcut string is collected, so any duplicate among the listed actions fails the test.
    EXPECT_FALSE(seen.contains(action->shortcut().toString())) << keys << " twice";
    seen << action->shortcut().toString();
  }
  EXPECT_EQ(form().snapshot_button->shortcut().toString(), QStringLiteral("Ctrl+P"));
}

TEST_F(WindowKeyboard, ShortcutsReachTheirCommands) {
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  // The window is activated so the key clicks reach it and its shortcuts as a user's keys would.
  window_->activateWindow();
  FillHistory(3);
  QTest::keyClick(window_.get(), Qt::Key_3, Qt::ControlModifier);
  // Ctrl+3 and Ctrl+4 select the third and fourth tabs, indexes 2 and 3.
  EXPECT_EQ(form().tabs->currentIndex(), 2);
  QTest::keyClick(window_.get(), Qt::Key_4, Qt::ControlModifier);
  EXPECT_EQ(form().tabs->currentIndex(), 3);

  QTest::keyClick(window_.get(), Qt::Key_B, Qt::ControlModifier);
  // Ctrl+B toggles the chart kind; the box, the menu entry and the station's flag all move
  // together, whichever of them is used.
  EXPECT_FALSE(form().bar_chart_box->isChecked());
  EXPECT_FALSE(station().bar_chart());
  form().bar_chart_box->click();
  EXPECT_TRUE(form().bar_chart->isChecked()) << "the menu entry follows the box";
  EXPECT_TRUE(station().bar_chart());

  // F5 draws the chart again with the records come since, as a click on the field does.
  EXPECT_EQ(form().chart->Settings().rows, 3);
  FillHistory(5);
  // New records alone do not redraw the chart: rows stays at 3 until F5 is pressed.
  EXPECT_EQ(form().chart->Settings().rows, 3);
  QTest::keyClick(window_.get(), Qt::Key_F5);
  EXPECT_EQ(form().chart->Settings().rows, 8);
}

TEST_F(WindowKeyboard, KeysOverTheGridAndTheChartAndTheWheelMoveTheBrowser) {
  window_->show();
  FillHistory(25);
  // Field 0 is selected first; after that the browser's maximum equals the 25 records in the
  // history.
  form().field_buttons[0]->click();
  ASSERT_EQ(station().browser_maximum(), 25);
  QScrollBar* browser = form().browser_scroll;
  QWidget* cell = form().value_cells[3];
  // Positions run from 1 to the record count. Home goes to 1 and Right adds 1, giving 2. PageDown
  // adds 10 and clamps, so 2 becomes 12, then 22, then 25. Left gives 24, PageUp 14, End 25, and
  // Right at 25 stays there. The keys go to a value cell, a field button and the chart in turn.
  const struct {
    QWidget* target;
    Qt::Key key;
    int position;
  } cases[] = {
      {cell, Qt::Key_Home, 1},
      {cell, Qt::Key_Right, 2},
      {form().field_buttons[5], Qt::Key_PageDown, 12},
      {form().chart, Qt::Key_PageDown, 22},
      {form().chart, Qt::Key_PageDown, 25},
      {form().chart, Qt::Key_Left, 24},
      {cell, Qt::Key_PageUp, 14},
      {cell, Qt::Key_End, 25},
      {cell, Qt::Key_Right, 25},
  };
  for (const auto& [target, key, position] : cases) {
    QTest::keyClick(target, key);
    EXPECT_EQ(browser->value(), position) << QTest::toString(key);
    EXPECT_EQ(station().browser_position(), position);
  }
  EXPECT_EQ(form().counter_box->text(), QStringLiteral("#25 / 25"));
  // A cell's own cursor keys no longer move its text cursor; typing is still refused.
  QTest::keyClick(cell, Qt::Key_X);
  EXPECT_EQ(browser->value(), 25);

  // The wheel is sent to the chart's inner plot widget first and to the chart itself after.
  QWidget* plot = form().chart->findChild<QWidget*>();
  ASSERT_NE(plot, nullptr);
  // With +120 the browser moves back one record, 25 to 24. With -360, three notches forward, it
  // would reach 27 but is clamped at 25.
  Wheel(plot, 120);
  EXPECT_EQ(station().browser_position(), 24) << "a notch away: the record before";
  Wheel(plot, -360);
  EXPECT_EQ(station().browser_position(), 25);
  Wheel(form().chart, 60);
  EXPECT_EQ(station().browser_position(), 25) << "half a notch waits for the other half";
  // The two 60s add up to one notch of 120 before a step is taken, from 25 to 24.
  Wheel(form().chart, 60);
  EXPECT_EQ(station().browser_position(), 24);
}

TEST_F(WindowKeyboard, EscapeClosesTheInfoAndStationWindows) {
  window_->show();
  form().about->trigger();
  form().show_station->trigger();
  // Both windows exist only once their actions have been triggered, so the pointers are read after
  // that.
  const std::pair<QWidget*, const char*> windows[] = {{window_->about_window(), "Info"},
                                                      {window_->station_window(), "Station"}};
  for (const auto& [shown, name] : windows) {
    ASSERT_NE(shown, nullptr) << name;
    shown->activateWindow();
    // Escape is sent only once the window is active, so the key is handled by that window and not
    // by the main one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(shown)) << name;
    QTest::keyClick(shown, Qt::Key_Escape);
    EXPECT_FALSE(shown->isVisible()) << name;
  }
  EXPECT_TRUE(window_->isVisible());
}

TEST_F(WindowKeyboard, PlaceTabFieldAndChartKindComeBackAtTheNextStart) {
  window_->show();
  FillHistory(4);
  form().tabs->setCurrentIndex(1);
  // After the restart the selection shows in the station, in the checked button and in the chart
  // frame's title.
  form().field_buttons[52]->click();
  // The click toggles the chart kind; after the restart the box, the menu entry and the station
  // all show the toggled kind.
  form().bar_chart_box->click();
  window_->move(40, 30);
  const QPoint place = window_->pos();
  Restart();
  EXPECT_EQ(form().tabs->currentIndex(), 1);
  EXPECT_EQ(station().selected_field(), 52);
  EXPECT_TRUE(form().field_buttons[52]->isChecked());
  EXPECT_FALSE(form().field_buttons[0]->isChecked());
  EXPECT_EQ(form().chart_frame->title(), QStringLiteral("SBand PA Curr (mA)"));
  EXPECT_FALSE(form().bar_chart_box->isChecked());
  EXPECT_FALSE(form().bar_chart->isChecked());
  EXPECT_FALSE(station().bar_chart());
  window_->show();
  // The place is compared only after show, when the restored position has been applied.
  EXPECT_EQ(window_->pos(), place);

  // A place no screen shows any more is not taken back: the window is centred.
  window_->move(-5000, -5000);
  Restart();
  window_->show();
  // A place of -5000,-5000 lies on no screen, so it is not restored and the window's centre lands
  // inside the available area of its screen.
  EXPECT_GT(window_->pos().x(), -5000);
  EXPECT_TRUE(window_->screen()->availableGeometry().contains(window_->geometry().center()));
}

TEST_F(WindowKeyboard, EveryCellHasTheWindowsRegularFontAndColoursWhetherSetOrInherited) {
  const QFont regular = window_->font();
  EXPECT_FALSE(regular.bold());
  // Each of the kFields fields has a button, a value cell and a unit label, and all three must
  // have the window's own font.
  for (std::size_t i = 0; i < Form1Controls::kFields; ++i) {
    for (const QWidget* widget : {static_cast<QWidget*>(form().field_buttons[i]),
                                  static_cast<QWidget*>(form().value_cells[i]),
                                  static_cast<QWidget*>(form().unit_labels[i])}) {
      EXPECT_EQ(widget->font(), regular) << i;
    }
    // The button and the unit label show the client area's grey and black, inherited.
    for (const QWidget* widget : {static_cast<QWidget*>(form().field_buttons[i]),
                                  static_cast<QWidget*>(form().unit_labels[i])}) {
      // Both Window and Base are checked, so neither the widget's frame nor its background may
      // differ from the grey.
      EXPECT_EQ(widget->palette().color(QPalette::Window), QColor(240, 240, 240)) << i;
      EXPECT_EQ(widget->palette().color(QPalette::Base), QColor(240, 240, 240)) << i;
      EXPECT_EQ(widget->palette().color(QPalette::WindowText), QColor(Qt::black)) << i;
      EXPECT_EQ(widget->palette().color(QPalette::Text), QColor(Qt::black)) << i;
    }
  }
}

TEST_F(WindowKeyboard, TheStatusLineShowsItsWholeTextAsATooltipWhenCut) {
  // A short text fits the line, so no tooltip is set.
  window_->SetStatus("short");
  EXPECT_TRUE(form().status_line->toolTip().isEmpty());
  // The 200 extra characters make the text wider than the status line, so it is cut and the whole
  // text becomes the tooltip.
  const std::string long_text = "Settings read from /a/very/long/path/" + std::string(200, 'x');
  window_->SetStatus(long_text);
  // The tooltip is compared as the Latin-1 reading of the same bytes.
  EXPECT_EQ(form().status_line->toolTip(), QString::fromLatin1(long_text.c_str()));
  window_->SetStatus("short again");
  // Going back to a text that fits clears the tooltip again.
  EXPECT_TRUE(form().status_line->toolTip().isEmpty());
}

}  // namespace
}  // namespace orvante::window
