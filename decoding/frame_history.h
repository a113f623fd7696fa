#pragma once

#include <vector>

#include "decoding/telemetry_record.h"

namespace orvante::decoding {

// The decoded records since start-up or the last reset, at positions 1 to Count().
// The table of HistoryCapacity records is allocated once; a reset only sets Count() to 0,
// so slots above Count() keep what they held before.
class FrameHistory {
 public:
  static constexpr int HistoryCapacity = 1000;

  FrameHistory() : records_(HistoryCapacity) {}

  void ResetHistory() { count_ = 0; }

  // The slot at the new last position, to be filled in place; nullptr when the history
  // already holds HistoryCapacity records (nothing changes then).
  TelemetryRecord* AppendRecord() {
    if (count_ >= HistoryCapacity) return nullptr;
    ++count_;
    return &records_[static_cast<std::size_t>(count_ - 1)];
  }

  // Position 1 to Count().
  const TelemetryRecord& RecordAt(int position) const { return SlotAt(position); }

  // Any slot 1 to HistoryCapacity, valid or left over from before a reset.
  const TelemetryRecord& SlotAt(int position) const {
    return records_[static_cast<std::size_t>(position - 1)];
  }

  int Count() const { return count_; }
  bool Full() const { return count_ >= HistoryCapacity; }

 private:
  std::vector<TelemetryRecord> records_;
  int count_ = 0;
};

}  // namespace orvante::decoding
