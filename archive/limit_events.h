#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "presentation/limits.h"

namespace orvante::archive {

// Writes the limit events of live frames into the archive. Every failure throws
// ArchiveError.
class LimitEventWriter {
 public:
  explicit LimitEventWriter(Archive& archive);

  // Keeps the events, their times in the kept stamp form (NormaliseStamp). Inside a
  // transaction open on the archive's connection (an ArchiveWriter's batch) the events
  // join it; otherwise they are written in one transaction of their own.
  void Write(std::span<const presentation::LimitEvent> events);

 private:
  Archive& archive_;
  Statement insert_;
  std::string stamp_;
};

// The events of the time range, in time order, those of one time in the order written.
// A stored value of NULL reads as NaN; a row with a state number this program does not
// know is left out.
std::vector<presentation::LimitEvent> ReadLimitEvents(Archive& archive, const TimeRange& range);

// The state of every field at a time: the new state of its last event before it, green
// for a field without one. With time "~", the states the archive ended with.
std::array<presentation::LimitState, decoding::FieldCount> LimitStatesAt(Archive& archive,
                                                                         std::string_view time);

// The text of "orvante-archive limits": the state changes of the range, one a line, then
// per field the time it spent in each state. Time is counted from the first to the last
// receive time in the range (of receptions and events alike), each field starting in the
// state it had then; a field is listed when an event of the range concerns it or it was
// not green at the start.
//   limit state changes from 2022-02-14 00:00:00.000 to 2022-02-14 00:01:00.000
//   2022-02-14 00:00:05.000 CIP temp 1: green -> yellow high (41.20 C)
//   time in each state
//   CIP temp 1: green 0:00:05.000, yellow high 0:00:55.000
std::string LimitsReport(Archive& archive, const TimeRange& range);

}  // namespace orvante::archive
