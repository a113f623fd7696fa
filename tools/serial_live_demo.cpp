// The whole program, offscreen, with a TNC on a serial line in place of the KISS server:
// starts the main window from the conf.ini in <folder>, opens SERIAL_PORT at SERIAL_BAUD,
// hands the line's bytes to the live road as the TCP client's are, opens the line again
// after it went away (1 s, then 2, 4, ... up to 60 s), and prints the status line and the
// station window's live and archive sections every <every> seconds for <seconds> seconds.
//   serial-live-demo <folder> <seconds> [every]
#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

#include "live/live_connection.h"
#include "live/qt/qt_timers.h"
#include "live/qt/serial_client.h"
#include "settings/configuration.h"
#include "window/live_wiring.h"
#include "window/main_window.h"

namespace {}  // namespace

int main(int argc, char* argv[]) {
  using namespace orvante;
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() < 3) {
    std::fputs("usage: serial-live-demo <folder> <seconds> [every]\n", stderr);
    return 2;
  }
  window::MainWindow window(arguments[1]);
  const settings::Configuration configuration =
      settings::LoadConfiguration(arguments[1].toStdString());
  if (!configuration.serial.port) {
    std::fputs("serial-live-demo: no SERIAL_PORT in conf.ini\n", stderr);
    return 2;
  }
  const int seconds = arguments[2].toInt();
  const int every = arguments.size() > 3 ? arguments[3].toInt() : 1;

  live::SerialClient serial;
  orvante::live::NoRefreshTimer refresh;
  QTimer retry_timer;
  retry_timer.setSingleShot(true);
  orvante::live::QtOneShotTimer retry(retry_timer);
  live::LiveConnection connection(window, serial, refresh);
  connection.UseSerialLine();
  connection.EnableReconnect(retry);
  QObject::connect(&retry_timer, &QTimer::timeout,
                   [&] { connection.OnRetryDue(live::SteadyNow()); });
  serial.SetDevice(*configuration.serial.port, configuration.serial.baud);
  connection.SetRemote(*configuration.serial.port, std::nullopt);
  serial.SetReceiver([&](std::string_view bytes) { window.live().OnBytes(bytes); });
  serial.SetListener([&] { connection.OnSocketChanged(live::SteadyNow()); });
  connection.SetBeforeConnect([&] { window.station().OnLiveConnectionStarted(); });
  connection.OnTcpClientToggled(true, live::SteadyNow());

  const qint64 start = QDateTime::currentSecsSinceEpoch();
  QTimer report;
  QObject::connect(&report, &QTimer::timeout, [&] {
    std::printf("t=%3llds  line: %s  status: %s\n",
                static_cast<long long>(QDateTime::currentSecsSinceEpoch() - start),
                live::LookOf(connection.state()).text,
                window.controls().status_line->text().toLatin1().constData());
    for (const station::ReportSection& section : window.StationReportNow()) {
      if (section.title != "Frames since start" && section.title != "Capture file") continue;
      for (const station::ReportRow& row : section.rows) {
        std::printf("        %s / %s: %s\n", section.title.c_str(), row.label.c_str(),
                    row.value.c_str());
      }
    }
    std::fflush(stdout);
    if (QDateTime::currentSecsSinceEpoch() - start >= seconds) QCoreApplication::quit();
  });
  report.start(every * 1000);
  return QApplication::exec();
}
