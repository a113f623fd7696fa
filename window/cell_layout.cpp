/*
 * Maps each field index to the place of its value cell: a tab, row and column in the three 15-by-3
 * grids, or a spot right of the client area. Three constant tables give the field at every grid
 * place, and a short list gives the off-window cells with their tops in twips. PlaceOfCell
 * searches both.
 */
#include "window/cell_layout.h"

namespace orvante::window {
namespace {

using Tab = std::array<std::array<int, kGridColumns>, kGridRows>;

constexpr int kEmpty = -1;

// Field of each place, row by row; kEmpty leaves the place free.
constexpr std::array<Tab, 3> kTabs{{
    {{
        {0, 1, 2},
        {3, 4, 5},
        {6, 7, 8},
        {9, 10, 11},
        {12, 13, 14},
        {15, 16, 17},
        {18, 19, 20},
        {21, 22, 23},
        {24, 25, 26},
        {27, 28, 29},
        {30, 31, 32},
        {33, 34, 35},
        {36, 37, 38},
        {39, 40, 41},
        {132, 133, kEmpty},
    }},
    {{
        {42, 43, 136},
        {45, 46, 47},
        {48, 49, 50},
        {51, 52, 53},
        {54, 55, 56},
        {57, 58, 59},
        {60, 61, 62},
        {63, 64, 65},
        {66, 67, 68},
        {69, 70, 71},
        {72, 73, 74},
        {75, 76, 77},
        {78, 79, 80},
        {81, 85, 86},
        {135, 134, kEmpty},
    }},
    {{
        {87, 88, 89},
        {90, 91, 92},
        {93, 94, 95},
        {96, 97, 98},
        {99, 100, 101},
        {102, 103, 104},
        {105, 106, 107},
        {108, 109, 110},
        {111, 112, 113},
        {114, 115, 116},
        {117, 118, 119},
        {120, 121, 122},
        {123, 124, 125},
        {126, 127, 128},
        {129, 130, 131},
    }},
}};

// A cell outside the visible area, placed only by its top edge in twips.
struct OffWindowCell {
  decoding::FieldIndex field;
  int top_twips;
};

// The placeholders and the empty field 44, never seen but part of the grid's texts.
constexpr OffWindowCell kOffWindowCells[] = {{82, 8400}, {83, 8640}, {84, 8880}, {44, 9240}};

}  // namespace

// The off-window list is checked first, then every place in the three tables in order. Row and
// column come back counted from 1: field 136 gives tab 1, row 1, column 3. A field found nowhere
// gives kOffWindow with a top of 0.
CellPlace PlaceOfCell(decoding::FieldIndex field) {
  for (const OffWindowCell& cell : kOffWindowCells) {
    if (cell.field == field) return {kOffWindow, 0, 0, cell.top_twips};
  }
  for (int tab = 0; tab < 3; ++tab) {
    for (int row = 0; row < kGridRows; ++row) {
      for (int column = 0; column < kGridColumns; ++column) {
        const auto t = static_cast<std::size_t>(tab);
        const auto r = static_cast<std::size_t>(row);
        const auto c = static_cast<std::size_t>(column);
        if (kTabs[t][r][c] == field) return {tab, row + 1, column + 1, 0};
      }
    }
  }
  return {kOffWindow, 0, 0, 0};
}

}  // namespace orvante::window
