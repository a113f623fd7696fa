#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <string>

namespace orvante::service {

// SIGTERM and SIGINT as events of the event loop: the handler only writes the signal's
// number to a pipe, and the loop reads it there and calls the function, so the service
// ends between two events, never in the middle of a frame.
class SignalWatch : public QObject {
 public:
  // stop gets "SIGTERM" or "SIGINT". One watch per process.
  explicit SignalWatch(std::function<void(const std::string& signal)> stop);
  ~SignalWatch() override;

 private:
  void OnReadable();

  int fds_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
  std::function<void(const std::string&)> stop_;
};

}  // namespace orvante::service
