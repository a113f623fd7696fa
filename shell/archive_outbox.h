#pragma once

#include <string>

#include "archive/outbox.h"
#include "shell/forwarder.h"

namespace orvante::shell {

// The forwarder's outbox in the frame archive. A failing archive never stops the program:
// a read then finds nothing, a write leaves the entry as it was (a delivered frame that
// cannot be taken out is sent again later), and error() tells the last failure.
class ArchiveOutbox : public Outbox {
 public:
  explicit ArchiveOutbox(archive::Archive& archive) : outbox_(archive) {}

  std::vector<OutboxFrame> Oldest(std::size_t limit) override;
  std::size_t WaitingCount() override;
  std::size_t RejectedCount() override;
  void Delivered(std::int64_t id) override;
  void Rejected(std::int64_t id, int status, std::string_view answer) override;

  const std::string& error() const { return error_; }

 private:
  archive::Outbox outbox_;
  std::string error_;
};

}  // namespace orvante::shell
