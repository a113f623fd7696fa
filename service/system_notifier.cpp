#include "service/system_notifier.h"

#include <systemd/sd-daemon.h>

#include <cstdint>
#include <cstdlib>

namespace orvante::service {

SystemNotifier::SystemNotifier() {
  const char* socket = std::getenv("NOTIFY_SOCKET");
  listening_ = socket != nullptr && socket[0] != '\0';
  std::uint64_t usec = 0;
  if (sd_watchdog_enabled(0, &usec) > 0 && usec >= 2000) {
    watchdog_ = std::chrono::milliseconds(usec / 2000);
  }
}

void SystemNotifier::Ready(std::string_view status) {
  last_status_ = status;
  Send("READY=1\nSTATUS=" + last_status_);
}

void SystemNotifier::Status(std::string_view status) {
  if (status == last_status_) return;
  last_status_ = status;
  Send("STATUS=" + last_status_);
}

void SystemNotifier::Watchdog() {
  Send("WATCHDOG=1");
}

void SystemNotifier::Stopping(std::string_view status) {
  last_status_ = status;
  Send("STOPPING=1\nSTATUS=" + last_status_);
}

void SystemNotifier::Send(const std::string& message) {
  if (listening_) sd_notify(0, message.c_str());
}

}  // namespace orvante::service
