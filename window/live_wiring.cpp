/*
 * Connects the main window's live controls to the station. Socket reads go to the station, and
 * changes of the socket feed the live connection's state machine, which is driven by three timers:
 * a one-second state tick, a one-shot retry timer, and a one-shot redraw timer. Redraws of live
 * data are deferred, so that at most one grid and chart redraw happens per kRedrawIntervalMs
 * however fast bytes arrive. after_change_ runs after socket reads and socket changes, but not
 * after serial reads.
 */
#include "window/live_wiring.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <chrono>

#include "window/display_text.h"

namespace orvante::window {
LiveWiring::LiveWiring(QMainWindow& window, presentation::View& view, station::Station& station,
                       const Form1Controls& form, const settings::ServerSettings& server)
    : QObject(&window),
      station_(station),
      connection_(view, client_, timer_adapter_),
      snapshot_window_(window, *form.bar_chart_box, *form.snapshot_button),
      own_box_(&window) {
  connection_.SetRemote(server.host, server.port);
  // From here on the station waits for RedrawLive instead of drawing each frame itself.
  station_.DeferLiveRedraws(true);
  client_.SetReceiver([this](std::string_view bytes) { OnBytes(bytes); });
  client_.SetListener([this] {
    // The connection is told the current time, so its state and retries are measured from the
    // moment of the change.
    connection_.OnSocketChanged(live::SteadyNow());
    if (after_change_) after_change_();
  });
  // A frame cut off by the last connection is never continued by the next one.
  connection_.SetBeforeConnect([this] { station_.OnLiveConnectionStarted(); });
  retry_timer_.setSingleShot(true);
  // The retry timer only fires once reconnecting is enabled and the connection has armed it.
  connect(&retry_timer_, &QTimer::timeout, this,
          [this] { connection_.OnRetryDue(live::SteadyNow()); });
  redraw_timer_.setSingleShot(true);
  connect(&redraw_timer_, &QTimer::timeout, this, [this] { Redraw(); });
  state_timer_.setInterval(1000);
  connect(&state_timer_, &QTimer::timeout, this, [this] { connection_.OnStateTimerTick(); });
  state_timer_.start();  // the state line is kept up to date from start-up on
  // clicked fires on user clicks only, so ticking the box from code does not open or close the
  // connection.
  connect(form.tcp_client_box, &QCheckBox::clicked, this, &LiveWiring::OnTcpClientToggled);
  connect(form.snapshot_button, &QPushButton::clicked, this, &LiveWiring::OnSnapshotClicked);
}

void LiveWiring::OnTcpClientToggled(bool checked) {
  connection_.OnTcpClientToggled(checked, live::SteadyNow());
}

void LiveWiring::OnBytes(std::string_view bytes) {
  station_.OnLiveBytes(bytes);
  ScheduleRedraw();
  if (after_change_) after_change_();
}

void LiveWiring::OnSerialBytes(std::string_view bytes) {
  station_.OnSerialBytes(bytes);
  ScheduleRedraw();
}

void LiveWiring::ScheduleRedraw() {
  // Returns when nothing is due or a redraw is already pending, so a burst of reads starts at most
  // one timer.
  if (!station_.live_redraw_due() || redraw_timer_.isActive()) return;
  // Before the first redraw the elapsed timer is invalid, so the first due redraw happens at once.
  // If the last redraw was 20 ms ago, the timer is set for 30 ms.
  const qint64 left = since_redraw_.isValid() ? kRedrawIntervalMs - since_redraw_.elapsed() : 0;
  if (left <= 0) {
    Redraw();
  } else {
    redraw_timer_.start(static_cast<int>(left));
  }
}

void LiveWiring::Redraw() {
  station_.RedrawLive();
  // Restarted after each redraw, so the interval counts from the last drawing.
  since_redraw_.start();
}

void LiveWiring::OnSnapshotClicked() {
  // snapshot_box_ points at the window's own message box unless a test has set another.
  station_.TakeSnapshot(snapshot_window_, *snapshot_box_);
}

}  // namespace orvante::window
