#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <cstdint>

#include "tests/support/event_loop.h"

namespace orvante::test_support {

// orvante-sim as a child process on a free loopback port.
class SimProcess {
 public:
  // port 0 lets the simulator pick a free one.
  explicit SimProcess(const QStringList& arguments, std::uint16_t port = 0) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(ORVANTE_SIM_PATH),
                   QStringList{QStringLiteral("--port"), QString::number(port)} + arguments);
    QByteArray line;
    const QDeadlineTimer deadline(10000);
    // A loaded machine may take seconds to start it: wait for its line until the deadline.
    while (!line.contains('\n') && !deadline.hasExpired() &&
           process_.state() != QProcess::NotRunning) {
      if (process_.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
        line += process_.readAllStandardOutput();
    }
    const qsizetype colon = line.lastIndexOf(':');
    if (line.startsWith("listening on 127.0.0.1:") && colon > 0) {
      port_ = static_cast<std::uint16_t>(line.mid(colon + 1).trimmed().toUInt());
    }
  }
  ~SimProcess() {
    process_.kill();
    process_.waitForFinished(5000);
  }

  std::uint16_t port() const { return port_; }
  // True when the simulator ended by itself with exit code 0 within timeout_ms.
  bool Finished(int timeout_ms) {
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(timeout_ms)) {
      return false;
    }
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
  }

 private:
  QProcess process_;
  std::uint16_t port_ = 0;
};

using test_support::WaitUntil;

}  // namespace orvante::test_support
