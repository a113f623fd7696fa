// The main window's desktop habits: shortcuts beyond the menus', the browser's keys and
// wheel, and the window state remembered across starts (place, tab, field, bar or line).
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabWidget>

#include "presentation/qt/chart_view.h"
#include "window/keyboard.h"
#include "window/main_window.h"

namespace orvante::window {
namespace {

QString PositionKey() {
  return QStringLiteral("position");
}
QString TabKey() {
  return QStringLiteral("tab");
}
QString FieldKey() {
  return QStringLiteral("selected_field");
}
QString BarChartKey() {
  return QStringLiteral("bar_chart");
}

// A place is taken back only while the window's title bar would be on a screen.
bool TitleBarOnAScreen(QPoint position, int width) {
  const QRect title_bar(position, QSize(width, 30));
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen->availableGeometry().intersects(title_bar)) return true;
  }
  return false;
}

}  // namespace

QString MainWindow::WindowStatePath() const {
  return QFile::decodeName(state_folder_.c_str()) + QDir::separator() +
         QString::fromLatin1(kWindowStateFile);
}

void MainWindow::ConnectDesktopHabits() {
  connect(form_.refresh_chart, &QAction::triggered, this,
          [this] { Option1_Click(station_.selected_field()); });
  connect(form_.bar_chart, &QAction::toggled, this, [this](bool on) {
    form_.bar_chart_box->setChecked(on);
    station_.SetBarChart(on);
  });
  connect(form_.bar_chart_box, &QCheckBox::toggled, this, [this](bool on) {
    const QSignalBlocker blocker(form_.bar_chart);
    form_.bar_chart->setChecked(on);
  });
  // Ctrl+1 to Ctrl+4 open the grid's three tabs and the dump.
  for (int tab = 0; tab < form_.tabs->count(); ++tab) {
    auto* shortcut = new QShortcut(
        QKeySequence(QKeyCombination(Qt::ControlModifier, static_cast<Qt::Key>(Qt::Key_1 + tab))),
        this);
    connect(shortcut, &QShortcut::activated, this,
            [this, tab] { form_.tabs->setCurrentIndex(tab); });
  }
  auto* keys = new BrowserKeys(*form_.browser_scroll);
  browser_keys_ = keys;
  for (std::size_t i = 0; i < Form1Controls::kFields; ++i) {
    // The cells of tabs not opened yet are watched when they are made.
    if (form_.field_buttons[i] == nullptr) continue;
    keys->WatchKeys(form_.field_buttons[i]);
    keys->WatchKeys(form_.value_cells[i]);
  }
  form_.chart->setFocusPolicy(Qt::StrongFocus);
  keys->WatchKeysAndWheel(form_.chart);
}

void MainWindow::RestoreWindowState() {
  const QSettings state(WindowStatePath(), QSettings::IniFormat);
  const int tab = state.value(TabKey(), 0).toInt();
  if (tab > 0 && tab < form_.tabs->count()) form_.tabs->setCurrentIndex(tab);
  const bool bars = state.value(BarChartKey(), true).toBool();
  if (!bars) {
    form_.bar_chart_box->setChecked(false);
    station_.SetBarChart(false);
  }
  bool valid = false;
  const int field = state.value(FieldKey(), 0).toInt(&valid);
  if (valid && field > 0 && field < decoding::FieldCount) {
    Option1_Click(static_cast<decoding::FieldIndex>(field));
  }
  if (state.contains(PositionKey())) saved_position_ = state.value(PositionKey()).toPoint();
}

void MainWindow::SaveWindowState() {
  QSettings state(WindowStatePath(), QSettings::IniFormat);
  state.setValue(PositionKey(), pos());
  state.setValue(TabKey(), form_.tabs->currentIndex());
  state.setValue(FieldKey(), static_cast<int>(station_.selected_field()));
  state.setValue(BarChartKey(), form_.bar_chart_box->isChecked());
}

bool MainWindow::PlaceAsLastTime() {
  if (!saved_position_ || !TitleBarOnAScreen(*saved_position_, width())) return false;
  move(*saved_position_);
  return true;
}

}  // namespace orvante::window
