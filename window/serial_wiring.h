#pragma once

#include <QObject>
#include <QTimer>
#include <string>

#include "live/live_connection.h"
#include "live/qt/qt_timers.h"
#include "live/qt/serial_client.h"
#include "presentation/quiet_view.h"
#include "presentation/view.h"
#include "settings/configuration.h"

class QAction;

namespace orvante::window {

class LiveWiring;

// The "Serial TNC" entry of the menus over a TNC on SERIAL_PORT: ticked, the line is opened
// at SERIAL_BAUD and its bytes take the station's serial road, which the window draws as it
// draws the KISS server's. A line that fails or goes away is opened again (1 s, then twice
// the last wait up to 60 s) while the entry stays ticked. The line's state is kept for the
// station window; the connection line and lamp stay the TCP client's.
class SerialWiring : public QObject {
 public:
  SerialWiring(QObject& parent, presentation::View& view, LiveWiring& live, QAction& entry,
               const settings::SerialSettings& serial);

  void OnToggled(bool checked);
  live::SerialClient& client() { return client_; }
  live::LiveConnection& connection() { return connection_; }
  QTimer& retry_timer() { return retry_timer_; }
  int baud() const { return baud_; }

 private:
  // The window as the serial line speaks to it: the status line, never the connection line
  // or the dump, which belong to the TCP client.
  class LineView : public presentation::QuietView {
   public:
    explicit LineView(presentation::View& window) : window_(window) {}
    void SetStatus(const std::string& text) override { window_.SetStatus(text); }

   private:
    presentation::View& window_;
  };

  LineView view_;
  live::SerialClient client_;
  live::NoRefreshTimer refresh_;
  QTimer retry_timer_;
  live::QtOneShotTimer retry_{retry_timer_};
  live::LiveConnection connection_;
  int baud_;
};

}  // namespace orvante::window
