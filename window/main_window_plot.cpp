// The main window's way into the plot window: View > Plots, "Plot" in a value cell's context
// menu, live frames handed on while it follows them, and whether it was open last time.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTimer>

#include "window/keyboard.h"
#include "window/main_window.h"
#include "window/plot_window.h"

namespace orvante::window {
namespace {

QString PlotsOpenKey() {
  return QStringLiteral("plot_window_open");
}

}  // namespace

// Wires View > Plots, then reads the window state file; when the plot window was open at the end
// of the last run, it is reopened through a zero-delay single shot, which runs once control is
// back in the event loop rather than during this call.
void MainWindow::ConnectPlots() {
  connect(form_.show_plots, &QAction::triggered, this, &MainWindow::OnShowPlots);
  const QSettings state(WindowStatePath(), QSettings::IniFormat);
  if (state.value(PlotsOpenKey(), false).toBool())
    QTimer::singleShot(0, this, &MainWindow::OnShowPlots);
}

void MainWindow::AddPlotEntry(QMenu& menu, decoding::FieldIndex field) {
  menu.addSeparator();
  QAction* plot = menu.addAction(QStringLiteral("Plot"));
  plot->setObjectName(QStringLiteral("PlotField"));
  connect(plot, &QAction::triggered, this, [this, field] { PlotField(field); });
}

// Makes the plot window only while none exists; with WA_DeleteOnClose a closed window is deleted,
// the QPointer then reads null, and the next call builds a fresh one from the station's archive
// path, history and limits.
void MainWindow::OnShowPlots() {
  if (!plots_) {
    PlotSource source;
    source.archive_path = station_.archive_path();
    source.history = &station_.history();
    source.limits = &station_.limits();
    plots_ = new PlotWindow(std::move(source), state_folder_);
    plots_->setAttribute(Qt::WA_DeleteOnClose);
    // The listener stored in the station captures this plain copy; the destroyed connection below
    // clears the listener, so the station stops calling into a deleted window.
    PlotWindow* plots = plots_;
    station_.SetLiveBeaconListener(
        [plots](const std::string& rx_stamp, const decoding::FrameBuffer& frame) {
          plots->OnLiveBeacon(rx_stamp, frame);
        });
    connect(plots_, &QObject::destroyed, this, [this] { station_.SetLiveBeaconListener(nullptr); });
  }
  plots_->show();
  plots_->raise();
  plots_->activateWindow();
}

// OnShowPlots always leaves plots_ set, so AddField is called on an existing window.
void MainWindow::PlotField(decoding::FieldIndex field) {
  OnShowPlots();
  plots_->AddField(field);
}

// The open flag is written before close, while plots_ still points at the window, so ConnectPlots
// sees true next start exactly when the window was open now.
void MainWindow::ClosePlots() {
  QSettings state(WindowStatePath(), QSettings::IniFormat);
  state.setValue(PlotsOpenKey(), static_cast<bool>(plots_));
  if (plots_) plots_->close();
}

}  // namespace orvante::window
