#pragma once

#include <array>
#include <string>
#include <vector>

#include "presentation/limits.h"

namespace orvante::presentation {

// A field out of its limits now.
struct OutOfLimitsRow {
  decoding::FieldIndex field = 0;
  LimitState state = LimitState::Green;
  double value = 0.0;  // the newest live value
  std::string since;   // the time of the event that took it to its state
};

// A field that left its limits since the list was started or cleared.
struct LeftLimitsRow {
  decoding::FieldIndex field = 0;
  int times = 0;                         // how often it left green
  std::string first;                     // the time it first left green
  std::string last;                      // the time it last left green
  LimitState worst = LimitState::Green;  // the most severe state it reached
};

// The texts of a row, in the columns of the station window's Limits section.
struct OutOfLimitsTexts {
  std::string field;  // caption
  std::string value;  // grid text and unit
  std::string state;
  std::string since;
};
struct LeftLimitsTexts {
  std::string field;
  std::string times;
  std::string first;
  std::string last;
  std::string worst;
};

// The station window's "Limits" section: the fields out of limits now and the fields that
// left their limits, built from the live limit events (and those the archive kept, fed in
// the order they happened).
class LimitsList {
 public:
  void Add(const LimitEvent& event);
  void Add(const std::vector<LimitEvent>& events);
  // Brings the values of the fields out of limits up to a newer live record.
  void UpdateValues(const decoding::TelemetryRecord& record);
  // Empties the list of fields that left their limits; those out of limits now stay.
  void ClearLeft();

  // In field order.
  std::vector<OutOfLimitsRow> Now() const;
  std::vector<LeftLimitsRow> Left() const;
  std::vector<OutOfLimitsTexts> NowTexts() const;
  std::vector<LeftLimitsTexts> LeftTexts() const;

 private:
  struct Entry {
    OutOfLimitsRow now;  // state Green: not out of limits
    LeftLimitsRow left;  // times 0: not in the list
  };
  std::array<Entry, decoding::FieldCount> entries_{};
};

}  // namespace orvante::presentation
