#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"

namespace orvante::archive {

// A live reception waiting to be shared.
struct OutboxEntry {
  std::int64_t id = 0;  // rises with the order the receptions were written
  std::string rx_time;  // kept stamp form
  std::vector<std::uint8_t> octets;
};

// A reception the sharing server refused for good.
struct RejectedEntry {
  std::string rx_time;
  int status = 0;
  std::string answer;
};

// The outbox of the archive: receptions that ArchiveWriter::Add wrote with to_outbox, in the
// reception's own transaction. A delivered one leaves; a rejected one stays with the
// server's status and answer and is no longer waiting. Every failure throws ArchiveError.
//
// The outbox keeps a connection of its own to the archive file, so that each change is a
// transaction of its own, never part of a batch a writer has open on another connection,
// and on disk when the call returns (synchronous FULL, a power cut included): a frame
// the server took is not found waiting again after a crash. A change waits (up to the
// busy timeout) while another connection holds the archive's write lock.
class Outbox {
 public:
  explicit Outbox(const std::string& path, int busy_timeout_ms = Archive::kBusyTimeoutMs);

  // The oldest waiting entries, oldest first.
  std::vector<OutboxEntry> Oldest(std::int64_t limit);
  std::int64_t WaitingCount();
  std::int64_t RejectedCount();
  // The newest rejected entries, newest first.
  std::vector<RejectedEntry> Rejections(std::int64_t limit);
  void Delivered(std::int64_t id);
  void Rejected(std::int64_t id, int status, std::string_view answer);
  // Every rejected entry waits again.
  void RetryRejected();
  // How long a change waits for another connection's lock from now on.
  void SetBusyTimeout(int milliseconds) { archive_.connection().SetBusyTimeout(milliseconds); }

 private:
  Archive archive_;
  Statement oldest_;
  Statement delete_;
  Statement reject_;
};

}  // namespace orvante::archive
