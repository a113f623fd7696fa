#pragma once

#include <vector>

#include "decoding/telemetry_record.h"

namespace orvante::decoding {

// The decoded records since start-up or the last reset, at positions 1 to Count().
// The table of HistoryCapacity records is allocated once, with the first record, as a ring:
// a reset only sets Count() to 0, so slots above Count() keep what they held before (a slot
// never written holds a record of zeros), and dropping the oldest record moves no record.
class FrameHistory {
 public:
  static constexpr int HistoryCapacity = 1000;

  void ResetHistory() { count_ = 0; }

  // The slot at the new last position, to be filled in place; nullptr when the history
  // already holds HistoryCapacity records (nothing changes then).
  TelemetryRecord* AppendRecord() {
    if (count_ >= HistoryCapacity) return nullptr;
    // More than a megabyte, written only once there is a record to keep: a start-up
    // without one never touches it.
    if (records_.empty()) records_.resize(HistoryCapacity);
    ++count_;
    return &records_[Index(count_)];
  }

  // Forgets the record at position 1: every other record moves down one position, and the
  // last position is free again. Nothing happens to an empty history.
  void DropOldest() {
    if (count_ == 0) return;
    first_ = (first_ + 1) % HistoryCapacity;
    --count_;
  }

  // Position 1 to Count().
  const TelemetryRecord& RecordAt(int position) const { return SlotAt(position); }

  // Any slot 1 to HistoryCapacity, valid or left over from before a reset.
  const TelemetryRecord& SlotAt(int position) const {
    static const TelemetryRecord kNeverWritten;
    return records_.empty() ? kNeverWritten : records_[Index(position)];
  }

  // Whether a record was ever kept (the table is allocated).
  bool EverFilled() const { return !records_.empty(); }

  int Count() const { return count_; }
  bool Full() const { return count_ >= HistoryCapacity; }

 private:
  std::size_t Index(int position) const {
    return static_cast<std::size_t>((first_ + position - 1) % HistoryCapacity);
  }

  std::vector<TelemetryRecord> records_;
  int first_ = 0;  // the slot of position 1
  int count_ = 0;
};

}  // namespace orvante::decoding
