#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

namespace orvante::test_support {

// Runs the event loop until done() holds or timeout_ms pass; gives done().
template <typename Done>
bool WaitUntil(Done done, int timeout_ms = 10000) {
  const QDeadlineTimer deadline(timeout_ms);
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return done();
}

// Runs the event loop for timeout_ms.
inline void RunEventsFor(int timeout_ms) {
  WaitUntil([] { return false; }, timeout_ms);
}

}  // namespace orvante::test_support
