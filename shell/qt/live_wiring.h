#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <string>

#include "export/qt/window_grab.h"
#include "intake/qt/tcp_client.h"
#include "shell/configuration.h"
#include "shell/live_connection.h"
#include "shell/qt/window_layout.h"
#include "shell/station.h"

namespace orvante::shell {

// The error box of the snapshot: title, information icon, OK.
class QtTitledMessageBox : public exports::TitledMessageBox {
 public:
  explicit QtTitledMessageBox(QWidget* parent) : parent_(parent) {}
  void Show(std::string_view title, std::string_view text) override;

 private:
  QPointer<QWidget> parent_;
};

// The live side of the main window: the client socket whose reads go to the station, the
// "TCP client" box, the timer that shows the connection state, and the snapshot button.
class LiveWiring : public QObject {
 public:
  // view: the window as the connection line is shown on it.
  LiveWiring(QMainWindow& window, presentation::View& view, Station& station,
             const Form1Controls& form, const ServerSettings& server);

  intake::TcpClient& client() { return client_; }
  QTimer& state_timer() { return state_timer_; }
  LiveConnection& connection() { return connection_; }
  // The box a failed snapshot shows; tests put a fake in.
  void SetSnapshotMessageBox(exports::TitledMessageBox& box) { snapshot_box_ = &box; }

  void OnTcpClientToggled(bool checked);
  void OnSnapshotClicked();

 private:
  class QtTimerAdapter : public Timer {
   public:
    explicit QtTimerAdapter(QTimer& timer) : timer_(timer) {}
    void Start() override { timer_.start(); }
    void Stop() override { timer_.stop(); }

   private:
    QTimer& timer_;
  };

  Station& station_;
  intake::TcpClient client_;
  QTimer state_timer_;
  QtTimerAdapter timer_adapter_{state_timer_};
  LiveConnection connection_;
  exports::QtSnapshotWindow snapshot_window_;
  QtTitledMessageBox own_box_;
  exports::TitledMessageBox* snapshot_box_ = &own_box_;
};

}  // namespace orvante::shell
