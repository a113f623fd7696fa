/*
 * Turns SIGTERM and SIGINT into events of the Qt loop through a pipe. The handler writes the
 * signal number as one byte. A QSocketNotifier on the read end calls OnReadable, which passes the
 * first signal read to stop_.
 */
#include "service/signal_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace orvante::service {
namespace {

int g_write_fd = -1;

void OnSignal(int number) {
  // The handler calls only write and restores errno, so the interrupted code sees its own value.
  const int saved = errno;
  const char octet = static_cast<char>(number);
  [[maybe_unused]] const ssize_t written = write(g_write_fd, &octet, 1);
  errno = saved;
}

}  // namespace

SignalWatch::SignalWatch(std::function<void(const std::string&)> stop) : stop_(std::move(stop)) {
  if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  g_write_fd = fds_[1];
  notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { OnReadable(); });
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

SignalWatch::~SignalWatch() {
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
  notifier_.reset();
  g_write_fd = -1;
  for (const int fd : fds_) {
    if (fd >= 0) close(fd);
  }
}

void SignalWatch::OnReadable() {
  char octet = 0;
  std::string name;
  // The read end is non-blocking, so this loop empties the pipe and stops when it is empty; only
  // the first byte names the signal.
  while (read(fds_[0], &octet, 1) == 1) {
    if (name.empty()) name = octet == SIGINT ? "SIGINT" : "SIGTERM";
  }
  if (!name.empty() && stop_) stop_(name);
}

}  // namespace orvante::service
