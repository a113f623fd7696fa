/*
 * Keeps the outbox table on a connection of its own, with three statements prepared once and
 * reused: Oldest reads waiting rows joined to their frame's octets, Delivered deletes a row,
 * Rejected sets its status and answer. Rejections reads the refused rows, and RetryRejected makes
 * them wait again. A caller reads the oldest entries, tries each, then reports each back by its
 * id.
 */
#include "archive/outbox.h"

namespace orvante::archive {

Outbox::Outbox(const std::string& path, int busy_timeout_ms)
    : archive_(path, busy_timeout_ms),
      oldest_(archive_.connection(),
              "SELECT o.id, o.rx_time, f.octets FROM outbox o JOIN frames f ON f.id = o.frame_id "
              "WHERE o.status = 0 ORDER BY o.id LIMIT ?1"),
      delete_(archive_.connection(), "DELETE FROM outbox WHERE id = ?1"),
      reject_(archive_.connection(), "UPDATE outbox SET status = ?2, answer = ?3 WHERE id = ?1") {
  // Applies to this connection only, so each outbox change is on disk when its statement
  // completes.
  archive_.connection().Execute("PRAGMA synchronous = FULL");
}

std::vector<OutboxEntry> Outbox::Oldest(std::int64_t limit) {
  std::vector<OutboxEntry> entries;
  // The limit is a 64-bit integer, so a caller can pass one larger than any queue.
  oldest_.Reset().Bind(1, limit);
  while (oldest_.Step()) {
    OutboxEntry& entry = entries.emplace_back();
    entry.id = oldest_.Integer(0);
    // The text and blob point into SQLite's row, which the next Step or Reset frees, so both are
    // copied out here.
    entry.rx_time.assign(oldest_.Text(1));
    const auto octets = oldest_.Blob(2);
    entry.octets.assign(octets.begin(), octets.end());
  }
  // Leaves the statement idle with no binding until the next call.
  oldest_.Reset();
  return entries;
}

std::int64_t Outbox::WaitingCount() {
  return archive_.connection().QueryInteger("SELECT count(*) FROM outbox WHERE status = 0");
}

std::int64_t Outbox::RejectedCount() {
  return archive_.connection().QueryInteger("SELECT count(*) FROM outbox WHERE status <> 0");
}

std::vector<RejectedEntry> Outbox::Rejections(std::int64_t limit) {
  // Prepared per call and finalized on return; only a status other than 0 counts as rejected.
  Statement rejected(archive_.connection(),
                     "SELECT rx_time, status, answer FROM outbox WHERE status <> 0 "
                     "ORDER BY id DESC LIMIT ?1");
  rejected.Bind(1, limit);
  std::vector<RejectedEntry> entries;
  while (rejected.Step()) {
    entries.push_back({std::string(rejected.Text(0)), static_cast<int>(rejected.Integer(1)),
                       std::string(rejected.Text(2))});
  }
  return entries;
}

void Outbox::Delivered(std::int64_t id) {
  delete_.Reset().Bind(1, id).Step();
  delete_.Reset();
}

void Outbox::Rejected(std::int64_t id, int status, std::string_view answer) {
  // The status is widened to std::int64_t so the integer overload of Bind is chosen.
  reject_.Reset().Bind(1, id).Bind(2, std::int64_t{status}).Bind(3, answer).Step();
  reject_.Reset();
}

void Outbox::RetryRejected() {
  archive_.connection().Execute("UPDATE outbox SET status = 0, answer = '' WHERE status <> 0");
}

}  // namespace orvante::archive
