/*
 * Answers go straight to the archive outbox as long as unwritten_ is empty. Once a write fails,
 * that answer and every later one wait in unwritten_, keyed by frame id. They are written again by
 * WriteLeftovers at the start of Oldest, by RecordAnswers and in the destructor. Reads hide the
 * frames whose answers wait, and the counts are adjusted for them. Archive errors are caught and
 * kept in error_ instead of being thrown to the sender.
 */
#include "sharing/archive_outbox.h"

#include <iterator>
#include <utility>

namespace orvante::sharing {

ArchiveOutbox::ArchiveOutbox(const std::string& path, std::function<void()> before_write,
                             int busy_timeout_ms)
    : outbox_(path, busy_timeout_ms), before_write_(std::move(before_write)) {}

ArchiveOutbox::~ArchiveOutbox() {
  if (unwritten_.empty()) return;
  // The last chance before their frames would be sent again at the next start: worth a
  // wait. Whatever before_write_ would commit is closed by now.
  outbox_.SetBusyTimeout(archive::Archive::kBusyTimeoutMs);
  // Passes false, so before_write_ is not run. Writing stops at the first failure, and whatever is
  // left stays unwritten.
  WriteLeftovers(false);
}

// Status 0 records a delivery; any other status records a rejection with the server's text. Only
// ArchiveError is caught: false is returned and its message kept. Any other exception passes
// through.
bool ArchiveOutbox::Write(std::int64_t id, const Answer& answer, bool before) {
  if (before && before_write_) before_write_();
  try {
    if (answer.status == 0) {
      outbox_.Delivered(id);
    } else {
      outbox_.Rejected(id, answer.status, answer.text);
    }
    return true;
  } catch (const archive::ArchiveError& e) {
    error_ = e.what();
    return false;
  }
}

void ArchiveOutbox::WriteLeftovers(bool before) {
  // Goes in ascending id order and erases each answer once written. The first failure ends the
  // loop, so the answers after it stay queued behind it.
  for (auto it = unwritten_.begin(); it != unwritten_.end();) {
    if (!Write(it->first, it->second, before)) return;
    it = unwritten_.erase(it);
  }
}

std::vector<OutboxFrame> ArchiveOutbox::Oldest(std::size_t limit) {
  // Writes waiting answers first, so that as few frames as possible are hidden below.
  WriteLeftovers();
  std::vector<OutboxFrame> frames;
  try {
    // Asks for extra rows to make up for frames skipped because their answers wait. For example, a
    // limit of 10 with 2 answers waiting asks for 12.
    const auto wanted = static_cast<std::int64_t>(limit + unwritten_.size());
    for (archive::OutboxEntry& entry : outbox_.Oldest(wanted)) {
      if (frames.size() == limit) break;
      if (unwritten_.contains(entry.id)) continue;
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
    const auto waiting = static_cast<std::size_t>(outbox_.WaitingCount());
    // Frames with waiting answers still count as waiting in the archive, so they are subtracted,
    // with the result kept at zero or above.
    return waiting > unwritten_.size() ? waiting - unwritten_.size() : 0;
  } catch (const archive::ArchiveError& e) {
    error_ = e.what();
    return 0;
  }
}

std::size_t ArchiveOutbox::RejectedCount() {
  std::size_t unwritten_rejections = 0;
  // Rejections not yet written are missing from the archive's count, so they are added. On
  // failure, only they are returned.
  for (const auto& [id, answer] : unwritten_)
    unwritten_rejections += answer.status != 0 ? 1 : 0;
  try {
    return static_cast<std::size_t>(outbox_.RejectedCount()) + unwritten_rejections;
  } catch (const archive::ArchiveError& e) {
    error_ = e.what();
    return unwritten_rejections;
  }
}

void ArchiveOutbox::Delivered(std::int64_t id) {
  // A default Answer has status 0, which means delivered.
  Answer answer;
  // Answers are kept in the order they came: once one waits, the next waits behind it.
  if (!unwritten_.empty() || !Write(id, answer)) unwritten_[id] = std::move(answer);
}

void ArchiveOutbox::Rejected(std::int64_t id, int status, std::string_view answer) {
  Answer rejection{status, std::string(answer)};
  if (!unwritten_.empty() || !Write(id, rejection)) unwritten_[id] = std::move(rejection);
}

void ArchiveOutbox::RetryRejected() {
  // Rejections not yet written are dropped: their frames simply wait again.
  for (auto it = unwritten_.begin(); it != unwritten_.end();)
    it = it->second.status != 0 ? unwritten_.erase(it) : std::next(it);
  // Runs even when nothing was dropped, because the retry below changes the archive. Queued
  // deliveries stay in unwritten_.
  if (before_write_) before_write_();
  try {
    outbox_.RetryRejected();
  } catch (const archive::ArchiveError& e) {
    error_ = e.what();
  }
}

}  // namespace orvante::sharing
