/*
 * Keeps, per server, a histogram of the time from a read's arrival to the archive commit of its
 * last frame. Committed counts every read of a commit except the last at once, and holds the last
 * in pending_ until the next commit shows whether that read goes on; Finish counts whatever is
 * still held. All three public methods take mutex_. AddLocked expects the lock to be held and
 * creates a server's histogram when its first duration arrives.
 */
#include "service/read_to_commit.h"

namespace orvante::service {

void ReadToCommit::Committed(std::span<const station::CommittedRead> reads, Clock::time_point at) {
  if (reads.empty()) return;
  const std::lock_guard lock(mutex_);
  // The frames of one read follow each other, so only the last read of a commit can have
  // frames in the next.
  if (pending_ &&
      !(pending_->server == reads.front().server && pending_->read_at == reads.front().read_at)) {
    // A pending read that does not open this commit ended in the earlier one, so it counts with
    // that commit's time. If it does open this commit, it is skipped here and later counted with
    // this commit's time.
    AddLocked(pending_->server, pending_->read_at, pending_->committed_at);
  }
  // reads is known to be non-empty here. With a single read, nothing is added and that read simply
  // becomes the pending one.
  for (const station::CommittedRead& read : reads.first(reads.size() - 1))
    AddLocked(std::string(read.server), read.read_at, at);
  pending_ = Pending{std::string(reads.back().server), reads.back().read_at, at};
}

void ReadToCommit::Finish() {
  const std::lock_guard lock(mutex_);
  if (pending_) AddLocked(pending_->server, pending_->read_at, pending_->committed_at);
  pending_.reset();
}

std::string ReadToCommit::Text(const std::string& server) const {
  const std::lock_guard lock(mutex_);
  const auto found = by_server_.find(server);
  return found == by_server_.end() ? std::string() : found->second.Text();
}

void ReadToCommit::AddLocked(const std::string& server, Clock::time_point read_at,
                             Clock::time_point committed_at) {
  auto found = by_server_.find(server);
  if (found == by_server_.end()) found = by_server_.emplace(server, LatencyHistogram()).first;
  found->second.Add(
      std::chrono::duration_cast<std::chrono::microseconds>(committed_at - read_at).count());
}

}  // namespace orvante::service
