// The whole program, offscreen, as an operator runs it for a live pass with frame sharing:
// starts the main window from the conf.ini in <folder>, ticks "TCP client", and prints the
// station window's section "Frame sharing" every <every> seconds until <seconds> have passed or,
// once the KISS server has closed, the outbox is empty.
//   sharing-live-demo <folder> <seconds> [every]
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

#include "live/tcp_socket.h"
#include "sharing/qt/sharing_wiring.h"
#include "window/live_wiring.h"
#include "window/main_window.h"

int main(int argc, char* argv[]) {
  using orvante::sharing::SharingWiring;
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() < 3) {
    std::fputs("usage: sharing-live-demo <folder> <seconds> [every [png]]\n", stderr);
    return 2;
  }
  orvante::window::MainWindow window(arguments[1]);
  const int seconds = arguments[2].toInt();
  const int every = arguments.size() > 3 ? arguments[3].toInt() : 10;
  const QString screenshot = arguments.size() > 4 ? arguments[4] : QString();
  const qint64 start = QDateTime::currentSecsSinceEpoch();
  window.controls().tcp_client_box->click();

  const auto print = [&] {
    std::printf("t=%3llds  status: %s\n",
                static_cast<long long>(QDateTime::currentSecsSinceEpoch() - start),
                window.controls().status_line->text().toLatin1().constData());
    for (const orvante::station::ReportSection& section : window.StationReportNow()) {
      if (section.title != "Frame sharing") continue;
      for (const orvante::station::ReportRow& row : section.rows)
        std::printf("        %s: %s\n", row.label.c_str(), row.value.c_str());
    }
    std::fflush(stdout);
  };
  QTimer report;
  QObject::connect(&report, &QTimer::timeout, [&] {
    print();
    const bool closed = window.live().client().State() != orvante::live::SocketState::Connected;
    const bool empty =
        window.station().sharing().Counts(orvante::sharing::SharingWiring::Now()).queued == 0;
    if ((closed && empty) || QDateTime::currentSecsSinceEpoch() - start >= seconds) {
      if (!screenshot.isEmpty()) {
        window.show();
        window.controls().show_station->trigger();
        window.station_window()->Refresh();
        QCoreApplication::processEvents();
        if (!window.station_window()->grab().save(screenshot)) {
          std::fprintf(stderr, "cannot write %s\n", screenshot.toLocal8Bit().constData());
        }
      }
      QCoreApplication::quit();
    }
  });
  report.start(every * 1000);
  return QApplication::exec();
}
