#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <string>

#include "export/qt/window_grab.h"
#include "intake/qt/tcp_client.h"
#include "intake/utc_clock.h"
#include "presentation/app_state.h"
#include "shell/configuration.h"
#include "shell/live_connection.h"
#include "shell/live_road.h"
#include "shell/qt/window_layout.h"

namespace orvante::shell {

// The error box of the snapshot: title, information icon, OK.
class QtTitledMessageBox : public exports::TitledMessageBox {
 public:
  explicit QtTitledMessageBox(QWidget* parent) : parent_(parent) {}
  void Show(std::string_view title, std::string_view text) override;

 private:
  QPointer<QWidget> parent_;
};

// The live side of the main window: the client socket Winsock1 and the road its bytes take,
// the "TCP client" box Check5, the timer Timer1 that shows the connection state, and the
// snapshot button Command1.
class LiveWiring : public QObject {
 public:
  // capture_folder: where the day's capture file goes (the program's folder).
  LiveWiring(QMainWindow& window, presentation::AppState& state, const Form1Controls& form,
             const ServerSettings& server, const std::string& capture_folder,
             presentation::EventPump& pump);

  intake::TcpClient& Winsock1() { return client_; }
  QTimer& Timer1() { return timer_; }
  LiveConnection& connection() { return connection_; }
  LiveRoad& road() { return road_; }
  // The box a failed snapshot shows; tests put a fake in.
  void SetSnapshotMessageBox(exports::TitledMessageBox& box) { snapshot_box_ = &box; }

  // RECONNECT=YES: a failed or lost connection is tried again while Check5 stays ticked.
  void EnableReconnect() { connection_.EnableReconnect(retry_adapter_); }
  QTimer& retry_timer() { return retry_timer_; }

  void Check5_Click(bool checked);
  void Command1_Click();

 private:
  class QtTimerAdapter : public Timer {
   public:
    explicit QtTimerAdapter(QTimer& timer) : timer_(timer) {}
    void Start() override { timer_.start(); }
    void Stop() override { timer_.stop(); }

   private:
    QTimer& timer_;
  };
  class QtOneShotAdapter : public OneShotTimer {
   public:
    explicit QtOneShotAdapter(QTimer& timer) : timer_(timer) {}
    void StartOnce(std::int64_t milliseconds) override {
      timer_.start(static_cast<int>(milliseconds));
    }
    void Stop() override { timer_.stop(); }

   private:
    QTimer& timer_;
  };

  presentation::AppState& state_;
  presentation::EventPump& pump_;
  intake::SystemClock clock_;
  intake::TcpClient client_;
  QTimer timer_;
  QtTimerAdapter timer_adapter_{timer_};
  QTimer retry_timer_;
  QtOneShotAdapter retry_adapter_{retry_timer_};
  LiveRoad road_;
  LiveConnection connection_;
  exports::QtSnapshotWindow snapshot_window_;
  QtTitledMessageBox own_box_;
  exports::TitledMessageBox* snapshot_box_ = &own_box_;
};

}  // namespace orvante::shell
