#include "shell/qt/live_wiring.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <chrono>

#include "export/snapshot_name.h"
#include "export/window_snapshot.h"

namespace orvante::shell {
namespace {

SteadyMs SteadyNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void QtTitledMessageBox::Show(std::string_view title, std::string_view text) {
  QMessageBox::information(parent_, Latin1(title), Latin1(text));
}

LiveWiring::LiveWiring(QMainWindow& window, presentation::AppState& state,
                       const Form1Controls& form, const ServerSettings& server,
                       const std::string& capture_folder, presentation::EventPump& pump)
    : QObject(&window),
      state_(state),
      pump_(pump),
      road_(state, clock_, capture_folder),
      connection_(state.view(), client_, timer_adapter_),
      snapshot_window_(window),
      own_box_(&window) {
  connection_.SetRemote(server.host, server.port);
  client_.SetReceiver([this](std::string_view bytes) { road_.OnBytes(bytes); });
  client_.SetListener([this] { connection_.OnSocketChanged(SteadyNow()); });
  // A frame cut off by the last connection is never continued by the next one.
  connection_.SetBeforeConnect([this] { road_.Reset(); });
  retry_timer_.setSingleShot(true);
  connect(&retry_timer_, &QTimer::timeout, this, [this] { connection_.OnRetryDue(SteadyNow()); });
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, [this] { connection_.OnTimer1Tick(); });
  timer_.start();  // the state line is kept up to date from start-up on
  connect(form.Check5, &QCheckBox::clicked, this, &LiveWiring::Check5_Click);
  connect(form.Command1, &QPushButton::clicked, this, &LiveWiring::Command1_Click);
}

void LiveWiring::Check5_Click(bool checked) {
  connection_.OnCheck5Clicked(checked, SteadyNow());
}

void LiveWiring::Command1_Click() {
  exports::SaveWindowSnapshot(exports::SnapshotPath(state_), snapshot_window_, pump_, state_.view(),
                              *snapshot_box_);
}

}  // namespace orvante::shell
