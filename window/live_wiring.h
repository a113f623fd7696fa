#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <string>

#include "export/qt/window_grab.h"
#include "live/live_connection.h"
#include "live/qt/qt_timers.h"
#include "live/qt/tcp_client.h"
#include "settings/configuration.h"
#include "station/station.h"
#include "window/qt_platform.h"
#include "window/window_layout.h"

namespace orvante::window {

// The live side of the main window: the client socket whose reads go to the station, the
// "TCP client" box, the timer that shows the connection state, and the snapshot button.
class LiveWiring : public QObject {
 public:
  // view: the window as the connection line is shown on it.
  LiveWiring(QMainWindow& window, presentation::View& view, station::Station& station,
             const Form1Controls& form, const settings::ServerSettings& server);

  live::TcpClient& client() { return client_; }
  QTimer& state_timer() { return state_timer_; }
  live::LiveConnection& connection() { return connection_; }
  // The box a failed snapshot shows; tests put a fake in.
  void SetSnapshotMessageBox(presentation::MessageBox& box) { snapshot_box_ = &box; }

  // RECONNECT=YES: a failed or lost connection is tried again while the box stays ticked.
  void EnableReconnect() { connection_.EnableReconnect(retry_adapter_); }
  QTimer& retry_timer() { return retry_timer_; }

  void OnTcpClientToggled(bool checked);
  void OnSnapshotClicked();
  // One read of the socket: to the station, and the grid and chart redrawn when due.
  void OnBytes(std::string_view bytes);
  // Called after each read and each change of the connection (the web page listens).
  void SetAfterChange(std::function<void()> after_change) {
    after_change_ = std::move(after_change);
  }
  // One read of the serial TNC's line, drawn the same way.
  void OnSerialBytes(std::string_view bytes);
  void OnSerialLineStarted() { station_.OnSerialConnectionStarted(); }

  // The grid and chart follow live frames at most this often.
  static constexpr int kRedrawIntervalMs = 50;
  QTimer& redraw_timer() { return redraw_timer_; }

 private:
  // Draws a due redraw now, or when the interval since the last one has passed.
  void ScheduleRedraw();
  void Redraw();

  station::Station& station_;
  std::function<void()> after_change_;
  live::TcpClient client_;
  QTimer state_timer_;
  QTimer redraw_timer_;
  QElapsedTimer since_redraw_;
  live::QtRepeatingTimer timer_adapter_{state_timer_};
  QTimer retry_timer_;
  live::QtOneShotTimer retry_adapter_{retry_timer_};
  live::LiveConnection connection_;
  exports::QtSnapshotWindow snapshot_window_;
  QtMessageBox own_box_;
  presentation::MessageBox* snapshot_box_ = &own_box_;
};

}  // namespace orvante::window
