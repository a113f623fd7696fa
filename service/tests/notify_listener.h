#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace orvante::service {

// The service manager's end of NOTIFY_SOCKET: a Unix datagram socket bound at path, which
// keeps every message it receives.
class NotifyListener {
 public:
  explicit NotifyListener(const std::string& path) : path_(path) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bound_ =
        fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~NotifyListener() {
    if (fd_ >= 0) close(fd_);
    unlink(path_.c_str());
  }
  NotifyListener(const NotifyListener&) = delete;
  NotifyListener& operator=(const NotifyListener&) = delete;

  bool bound() const { return bound_; }
  const std::string& path() const { return path_; }

  // Takes the messages waiting now (waiting up to timeout_ms for the first).
  void Collect(int timeout_ms = 0) {
    pollfd poller{fd_, POLLIN, 0};
    while (poll(&poller, 1, timeout_ms) == 1) {
      char buffer[4096];
      const ssize_t size = recv(fd_, buffer, sizeof buffer, 0);
      if (size < 0) break;
      messages_.emplace_back(buffer, static_cast<std::size_t>(size));
      timeout_ms = 0;
    }
  }
  const std::vector<std::string>& messages() const { return messages_; }
  // The first message holding text, after collecting what is waiting.
  std::optional<std::string> Find(const std::string& text) {
    Collect();
    for (const std::string& message : messages_) {
      if (message.find(text) != std::string::npos) return message;
    }
    return std::nullopt;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool bound_ = false;
  std::vector<std::string> messages_;
};

}  // namespace orvante::service
