#pragma once

#include <functional>
#include <map>
#include <string>

#include "archive/outbox.h"
#include "sharing/sender.h"

namespace orvante::sharing {

// The sharing sender's outbox in the frame archive, on a connection of its own (archive/outbox.h).
// A failing archive never stops the program: a read then finds nothing, and error() tells
// the last failure. An answer that cannot be written (the archive locked by another
// program beyond the busy timeout, or failing) is kept here and written at the next turn
// (the sender sends nothing new meanwhile), and tried once more, with the archive's usual
// busy timeout, when the outbox closes; until then its frame is neither waiting nor sent
// again.
class ArchiveOutbox : public Outbox {
 public:
  // path: the archive file. before_write runs before every change: it commits whatever this
  // program holds open on the archive's main connection (an import's batch), which the
  // change would otherwise wait for in vain. Throws ArchiveError when the file cannot be
  // opened as an archive.
  explicit ArchiveOutbox(const std::string& path, std::function<void()> before_write = {},
                         int busy_timeout_ms = archive::Archive::kBusyTimeoutMs);

  ~ArchiveOutbox() override;
  ArchiveOutbox(const ArchiveOutbox&) = delete;
  ArchiveOutbox& operator=(const ArchiveOutbox&) = delete;

  std::vector<OutboxFrame> Oldest(std::size_t limit) override;
  std::size_t WaitingCount() override;
  std::size_t RejectedCount() override;
  void Delivered(std::int64_t id) override;
  void Rejected(std::int64_t id, int status, std::string_view answer) override;
  void RetryRejected() override;
  std::size_t Unrecorded() override { return unwritten_.size(); }
  void RecordAnswers() override { WriteLeftovers(); }

  const std::string& error() const { return error_; }

 private:
  // What the server said of a frame: status 0 for delivered.
  struct Answer {
    int status = 0;
    std::string text;
  };
  bool Write(std::int64_t id, const Answer& answer, bool before = true);
  void WriteLeftovers(bool before = true);

  archive::Outbox outbox_;
  std::function<void()> before_write_;
  std::map<std::int64_t, Answer> unwritten_;
  std::string error_;
};

}  // namespace orvante::sharing
