#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace orvante::service {

// The service manager's notification socket (NOTIFY_SOCKET), through libsystemd: a start
// under Type=notify waits for READY=1, `systemctl status` shows STATUS=, and WatchdogSec=
// restarts a service that stops sending WATCHDOG=1. Without NOTIFY_SOCKET every call does
// nothing.
class SystemNotifier {
 public:
  // Reads the environment once: whether a manager listens, and the watchdog's interval.
  SystemNotifier();

  bool listening() const { return listening_; }
  // How often WATCHDOG=1 is due: half of WATCHDOG_USEC, as the manager advises; unset when
  // no watchdog was asked for (or it is meant for another process).
  std::optional<std::chrono::milliseconds> watchdog_interval() const { return watchdog_; }

  void Ready(std::string_view status);
  // Sent only when it differs from the last status sent.
  void Status(std::string_view status);
  void Watchdog();
  void Stopping(std::string_view status);

 private:
  void Send(const std::string& message);

  bool listening_ = false;
  std::optional<std::chrono::milliseconds> watchdog_;
  std::string last_status_;
};

}  // namespace orvante::service
