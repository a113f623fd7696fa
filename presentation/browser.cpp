/*
 * Holds helpers for the record browser and the chart frame: counter text, position clamping, chart
 * titles and group lookup. None of them keeps state.
 */
#include "presentation/browser.h"

#include <algorithm>

#include "decoding/field_catalogue.h"

namespace orvante::presentation {

using decoding::FieldIndex;

namespace {

// Start fields of the five three-field groups: 40–42, 69–71, 73–75, 76–78 and 79–81.
constexpr FieldIndex kGroupStarts[] = {40, 69, 73, 76, 79};

}  // namespace

std::string CounterText(int position, int maximum) {
  std::string text = "#";
  text.append(std::to_string(position)).append(" / ").append(std::to_string(maximum));
  return text;
}

int MovedPosition(int position, int maximum) {
  // std::clamp needs low <= high, so a maximum below 1 is raised to 1 first. Position 5 with
  // maximum 0 gives 1.
  return std::clamp(position, 1, std::max(maximum, 1));
}

int PositionUnderMaximum(int position, int maximum) {
  // Position 40 with maximum 12 gives 12. Any maximum below 1 gives 1.
  return std::max(std::min(position, maximum), 1);
}

bool SelectionSetsMaximum(FieldIndex field) {
  return field >= 1 && field <= 90;
}

std::string ChartTitle(FieldIndex field) {
  std::string title(decoding::FieldCaption(field));
  if (const auto unit = decoding::UnitLabel(field); !unit.empty()) {
    title.append(" (").append(unit).append(")");
  }
  return title;
}

std::optional<FieldIndex> GroupStart(FieldIndex field) {
  for (const FieldIndex start : kGroupStarts) {
    if (field >= start && field <= start + 2) return start;
  }
  return std::nullopt;
}

}  // namespace orvante::presentation
