#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "service/service_status.h"
#include "station/archive_road.h"

namespace orvante::service {

// For each server, the time from a read's arrival to the commit of the transaction that held
// its last frame, from the archive's reports of its commits (on the archive's thread) and
// read on any other.
class ReadToCommit {
 public:
  using Clock = std::chrono::steady_clock;

  // One commit's reads, in the order their frames were given. The last may go on in the
  // next commit: it is counted once that commit shows whether it does.
  void Committed(std::span<const station::CommittedRead> reads, Clock::time_point at);
  // No commit follows (the archive has settled at the end): the last read is counted.
  void Finish();
  // The server's figures as LatencyHistogram::Text gives them; empty without any.
  std::string Text(const std::string& server) const;

 private:
  struct Pending {
    std::string server;
    Clock::time_point read_at;
    Clock::time_point committed_at;
  };
  void AddLocked(const std::string& server, Clock::time_point read_at,
                 Clock::time_point committed_at);

  mutable std::mutex mutex_;
  std::map<std::string, LatencyHistogram, std::less<>> by_server_;
  std::optional<Pending> pending_;
};

}  // namespace orvante::service
