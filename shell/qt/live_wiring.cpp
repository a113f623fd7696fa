/*
 * Links the live side of the window to Qt. Bytes the client receives go to the station, and a
 * one-second timer refreshes the connection line through LiveConnection. The TCP client box and
 * the snapshot button are connected to handlers that forward to the station and the connection.
 */
#include "shell/qt/live_wiring.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

#include "shell/qt/display_text.h"

namespace orvante::shell {
namespace {

QString Latin1(std::string_view text) {
  // Each byte maps to one character, so any byte string converts.
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void QtTitledMessageBox::Show(std::string_view title, std::string_view text) {
  QMessageBox::information(parent_, Latin1(title), ReadableText(text));
}

LiveWiring::LiveWiring(QMainWindow& window, presentation::View& view, Station& station,
                       const Form1Controls& form, const ServerSettings& server)
    : QObject(&window),
      station_(station),
      connection_(view, client_, timer_adapter_),
      snapshot_window_(window, *form.bar_chart_box, *form.snapshot_button),
      own_box_(&window) {
  connection_.SetRemote(server.host, server.port);
  client_.SetReceiver([this](std::string_view bytes) { station_.OnLiveBytes(bytes); });
  state_timer_.setInterval(1000);
  connect(&state_timer_, &QTimer::timeout, this, [this] { connection_.OnStateTimerTick(); });
  // LiveConnection stops this timer when the box is unticked and starts it again on the next tick.
  state_timer_.start();  // the state line is kept up to date from start-up on
  connect(form.tcp_client_box, &QCheckBox::clicked, this, &LiveWiring::OnTcpClientToggled);
  connect(form.snapshot_button, &QPushButton::clicked, this, &LiveWiring::OnSnapshotClicked);
}

void LiveWiring::OnTcpClientToggled(bool checked) {
  // The station is told before the socket is asked to connect, so its handling of a new connection
  // comes first.
  if (checked) station_.OnLiveConnectionStarted();
  connection_.OnTcpClientToggled(checked);
}

void LiveWiring::OnSnapshotClicked() {
  // snapshot_box_ is own_box_ unless SetSnapshotMessageBox has replaced it.
  station_.TakeSnapshot(snapshot_window_, *snapshot_box_);
}

}  // namespace orvante::shell
