/*
 * Keeps the outbox as a map ordered by id. Add hands out rising ids, so map order is reception
 * order. A row with a nonzero status counts as rejected, and Delivered removes the row outright.
 * rows is public so tests can read statuses and kept answers directly.
 */
#pragma once

#include <map>
#include <string>

#include "sharing/sender.h"

namespace orvante::sharing {

// An outbox kept in memory, for driving the sender without an archive.
class MemoryOutbox : public Outbox {
 public:
  struct Row {
    OutboxFrame frame;
    int status = 0;  // set when rejected
    std::string answer;
  };

  std::int64_t Add(std::string rx_timestamp, std::string octets) {
    const std::int64_t id = next_id_++;
    rows[id] = Row{{id, std::move(rx_timestamp), std::move(octets)}, 0, {}};
    return id;
  }

  // Walks the rows in id order and skips rejected ones, which yields the waiting frames oldest
  // first, at most limit of them.
  std::vector<OutboxFrame> Oldest(std::size_t limit) override {
    std::vector<OutboxFrame> oldest;
    for (const auto& [id, row] : rows) {
      if (oldest.size() == limit) break;
      if (row.status == 0) oldest.push_back(row.frame);
    }
    return oldest;
  }
  // Rejected rows stay in the map, so the waiting count is all rows minus the rejected ones.
  std::size_t WaitingCount() override { return rows.size() - RejectedCount(); }
  std::size_t RejectedCount() override {
    std::size_t rejected = 0;
    for (const auto& entry : rows)
      rejected += entry.second.status != 0 ? 1 : 0;
    return rejected;
  }
  void Delivered(std::int64_t id) override { rows.erase(id); }
  void Rejected(std::int64_t id, int status, std::string_view answer) override {
    rows[id].status = status;
    rows[id].answer = answer;
  }
  // Resetting every row also touches waiting rows, which changes nothing for them.
  void RetryRejected() override {
    for (auto& [id, row] : rows) {
      row.status = 0;
      row.answer.clear();
    }
  }

  std::map<std::int64_t, Row> rows;

 private:
  std::int64_t next_id_ = 1;
};

}  // namespace orvante::sharing
