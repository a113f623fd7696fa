#include "shell/archive_outbox.h"

namespace orvante::shell {

std::vector<OutboxFrame> ArchiveOutbox::Oldest(std::size_t limit) {
  std::vector<OutboxFrame> frames;
  try {
    for (archive::OutboxEntry& entry : outbox_.Oldest(static_cast<std::int64_t>(limit))) {
      frames.push_back({entry.id, std::move(entry.rx_time),
                        std::string(entry.octets.begin(), entry.octets.end())});
    }
  } catch (const archive::ArchiveError& e) {
    error_ = e.what();
  }
  return frames;
}

std::size_t ArchiveOutbox::WaitingCount() {
  try {
    return static_cast<std::size_t>(outbox_.WaitingCount());
  } catch (const archive::ArchiveError& e) {
    error_ = e.what();
    return 0;
  }
}

std::size_t ArchiveOutbox::RejectedCount() {
  try {
    return static_cast<std::size_t>(outbox_.RejectedCount());
  } catch (const archive::ArchiveError& e) {
    error_ = e.what();
    return 0;
  }
}

void ArchiveOutbox::Delivered(std::int64_t id) {
  try {
    outbox_.Delivered(id);
  } catch (const archive::ArchiveError& e) {
    error_ = e.what();
  }
}

void ArchiveOutbox::Rejected(std::int64_t id, int status, std::string_view answer) {
  try {
    outbox_.Rejected(id, status, answer);
  } catch (const archive::ArchiveError& e) {
    error_ = e.what();
  }
}

}  // namespace orvante::shell
