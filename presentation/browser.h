#pragma once

#include <optional>
#include <string>

#include "decoding/telemetry_record.h"

namespace orvante::presentation {

// The scroll bar's maximum until the program sets one.
inline constexpr int kInitialBrowserMaximum = 32767;

// "#<position> / <maximum>", the browser's counter.
std::string CounterText(int position, int maximum);

// The position a user's move lands on: 1 to maximum, and 1 while the maximum is below 1.
int MovedPosition(int position, int maximum);

// The position kept when the maximum changes: moved down to the maximum, never below 1.
int PositionUnderMaximum(int position, int maximum);

// A selection of fields 1 to 90 sets the browser's maximum to the number of records.
bool SelectionSetsMaximum(decoding::FieldIndex field);

// The chart frame's title: the field's caption, and its unit in brackets when it has one.
std::string ChartTitle(decoding::FieldIndex field);

// The first of the three fields of the group chart that field belongs to, or none when
// it belongs to no group.
std::optional<decoding::FieldIndex> GroupStart(decoding::FieldIndex field);

}  // namespace orvante::presentation
