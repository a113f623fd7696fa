#include "window/serial_wiring.h"

#include <QAction>

#include "window/live_wiring.h"

namespace orvante::window {

SerialWiring::SerialWiring(QObject& parent, presentation::View& view, LiveWiring& live,
                           QAction& entry, const settings::SerialSettings& serial)
    : QObject(&parent), view_(view), connection_(view_, client_, refresh_), baud_(serial.baud) {
  client_.SetDevice(serial.port.value_or(std::string()), serial.baud);
  connection_.UseSerialLine();
  connection_.SetRemote(serial.port, std::nullopt);
  // A TNC is a device the user plugs in and out: its line is always opened again.
  connection_.EnableReconnect(retry_);
  retry_timer_.setSingleShot(true);
  connect(&retry_timer_, &QTimer::timeout, this,
          [this] { connection_.OnRetryDue(live::SteadyNow()); });
  client_.SetReceiver([&live](std::string_view bytes) { live.OnSerialBytes(bytes); });
  client_.SetListener([this] { connection_.OnSocketChanged(live::SteadyNow()); });
  // A frame cut off by a pulled adapter is never continued by the next line's bytes.
  connection_.SetBeforeConnect([&live] { live.OnSerialLineStarted(); });
  connect(&entry, &QAction::toggled, this, &SerialWiring::OnToggled);
}

void SerialWiring::OnToggled(bool checked) {
  connection_.OnTcpClientToggled(checked, live::SteadyNow());
}

}  // namespace orvante::window
