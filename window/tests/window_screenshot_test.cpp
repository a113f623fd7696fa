/*
 * Writes PNG pictures of the main window after an import, of the about window, of the chart
 * readout and a value box's tooltip, and of the station window while it reconnects, for people to
 * look at. Each test skips unless its environment variable names an output path. The tests drive
 * the window through the fixture's fake file dialog and the form's menu actions, then pump the Qt
 * event loop so the widgets repaint before the grab.
 */
#include <QAction>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QThread>
#include <fstream>

#include "presentation/qt/chart_view.h"
#include "window/live_wiring.h"
#include "window/station_window.h"
#include "window/tests/window_fixture.h"

namespace orvante::window {
namespace {

using WindowScreenshot = WindowTest;

// Writes the picture of the window after an import to $ORVANTE_SCREENSHOT, a reference for
// people reviewing the layout (it is not compared with anything).
TEST_F(WindowScreenshot, AfterAnImport) {
  const QString path = qEnvironmentVariable("ORVANTE_SCREENSHOT");
  if (path.isEmpty()) GTEST_SKIP() << "set ORVANTE_SCREENSHOT to a PNG path";
  window_->show();
  const std::string capture =
      folder_.filePath(QStringLiteral("2022-02-14_orvante.kss")).toStdString();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the import opens it.
  std::ofstream(capture, std::ios::binary) << CaptureBytes(1, 120);
  dialog_.Choose({capture});
  form().open_kiss_file->trigger();
  // Several passes of the event loop let the queued signals and paints of the import run before
  // the grab.
  for (int i = 0; i < 5; ++i)
    QCoreApplication::processEvents();
  ASSERT_TRUE(window_->grab().save(path));
}

// Writes the about window, opened by the Info entry, to $ORVANTE_ABOUT_SCREENSHOT.
TEST_F(WindowScreenshot, AboutWindow) {
  const QString path = qEnvironmentVariable("ORVANTE_ABOUT_SCREENSHOT");
  if (path.isEmpty()) GTEST_SKIP() << "set ORVANTE_ABOUT_SCREENSHOT to a PNG path";
  form().about->trigger();
  for (int i = 0; i < 5; ++i)
    QCoreApplication::processEvents();
  ASSERT_TRUE(window_->about_window()->grab().save(path));
}

// Writes the whole screen to $ORVANTE_READOUT_SCREENSHOT with the chart's readout showing,
// and to $ORVANTE_TOOLTIP_SCREENSHOT with a value box's tooltip showing (needs a real
// display server, such as xvfb-run).
TEST_F(WindowScreenshot, ChartReadoutAndValueTooltip) {
  const QString readout_path = qEnvironmentVariable("ORVANTE_READOUT_SCREENSHOT");
  const QString tooltip_path = qEnvironmentVariable("ORVANTE_TOOLTIP_SCREENSHOT");
  if (readout_path.isEmpty() || tooltip_path.isEmpty()) {
    GTEST_SKIP() << "set ORVANTE_READOUT_SCREENSHOT and ORVANTE_TOOLTIP_SCREENSHOT";
  }
  window_->show();
  const std::string capture =
      folder_.filePath(QStringLiteral("2022-02-14_orvante.kss")).toStdString();
  std::ofstream(capture, std::ios::binary) << CaptureBytes(1, 40);
  dialog_.Choose({capture});
  form().open_kiss_file->trigger();
  // Each call pumps events twenty times with 20 ms pauses, so slower work has about 400 ms to show
  // on screen.
  const auto settle = [] {
    for (int i = 0; i < 20; ++i) {
      QCoreApplication::processEvents();
      QThread::msleep(20);
    }
  };
  settle();
  // A synthetic ToolTip help event, the one Qt sends when the mouse rests, makes the readout or
  // tooltip appear without moving the real cursor.
  const auto hover = [&](QWidget* widget, QPoint at) {
    QHelpEvent event(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &event);
    settle();
  };
  presentation::ChartView* chart = form().chart;
  const QRect data = chart->Settings().data_rect;
  QPoint bar;
  // Scans columns from a third of the way across the data area, top to bottom, for the first point
  // that gives a readout. A found point also ends the outer loop; if none is found, bar stays at
  // (0, 0).
  for (int x = data.left() + data.width() / 3; x < data.right() && bar.isNull(); ++x) {
    for (int y = data.top(); y < data.bottom(); ++y) {
      if (!chart->ReadoutAt(QPoint(x, y)).isEmpty()) {
        bar = QPoint(x, y + 10);
        break;
      }
    }
  }
  hover(chart, bar);
  // A whole-screen grab also takes in the tooltip, which is a top-level window of its own.
  ASSERT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(readout_path));
  QLineEdit* cell = form().value_cells[4];
  hover(cell, QPoint(10, 5));
  ASSERT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(tooltip_path));
}

class WindowReconnecting : public WindowTest {
 protected:
  // Port 9 on the loopback: nobody listens, so every attempt is refused.
  WindowReconnecting() : WindowTest("TCP_SERVER=127.0.0.1\r\nTCP_PORT=9\r\nRECONNECT=YES\r\n") {}
};

// Writes the station window during reconnection attempts to $ORVANTE_STATION_SCREENSHOT.
TEST_F(WindowReconnecting, StationWindowScreenshot) {
  const QString path = qEnvironmentVariable("ORVANTE_STATION_SCREENSHOT");
  if (path.isEmpty()) GTEST_SKIP() << "set ORVANTE_STATION_SCREENSHOT to a PNG path";
  window_->show();
  const std::string capture =
      folder_.filePath(QStringLiteral("2022-02-14_orvante.kss")).toStdString();
  station().OnLiveBytes(CaptureBytes(1, 3).substr(33));
  form().tcp_client_box->click();
  form().show_station->trigger();
  // Polls in 50 ms slices for up to 8 s until at least two attempts were made. If the deadline
  // passes, the window is grabbed anyway.
  const QDeadlineTimer deadline(8000);
  while (window_->live().connection().attempts() < 2 && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  // The station window's values are read at Refresh, so this brings them up to date before the
  // grab.
  window_->station_window()->Refresh();
  QCoreApplication::processEvents();
  ASSERT_TRUE(window_->station_window()->grab().save(path));
  // The second click unticks the box again, so the client does not go on reconnecting after the
  // test.
  form().tcp_client_box->click();
}

}  // namespace
}  // namespace orvante::window
