#pragma once

#include <array>

#include "decoding/telemetry_record.h"

namespace orvante::window {

// Where the value cell of a field sits: on one of the three grid tabs in row 1 to 15 and
// column 1 to 3, or, for the four cells that are never seen, right of the client area.
struct CellPlace {
  int tab = 0;  // 0 to 2, or kOffWindow
  int row = 0;
  int column = 0;
  int top_twips = 0;  // cells right of the client area only
};

inline constexpr int kOffWindow = -1;
inline constexpr int kGridRows = 15;
inline constexpr int kGridColumns = 3;

CellPlace PlaceOfCell(decoding::FieldIndex field);

}  // namespace orvante::window
