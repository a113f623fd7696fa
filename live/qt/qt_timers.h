#pragma once

#include <QTimer>
#include <cstdint>

#include "live/live_connection.h"

namespace orvante::live {

// The connection's timers over QTimers the caller owns.
class QtRepeatingTimer : public Timer {
 public:
  explicit QtRepeatingTimer(QTimer& timer) : timer_(timer) {}
  void Start() override { timer_.start(); }
  void Stop() override { timer_.stop(); }

 private:
  QTimer& timer_;
};

class QtOneShotTimer : public OneShotTimer {
 public:
  explicit QtOneShotTimer(QTimer& timer) : timer_(timer) {}
  void StartOnce(std::int64_t milliseconds) override {
    timer_.start(static_cast<int>(milliseconds));
  }
  void Stop() override { timer_.stop(); }

 private:
  QTimer& timer_;
};

// For a connection nobody redraws once a second (the serial line's, the service's): its
// refresh timer never runs, so nothing wakes up while nothing happens.
class NoRefreshTimer : public Timer {
 public:
  void Start() override {}
  void Stop() override {}
};

}  // namespace orvante::live
