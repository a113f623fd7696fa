/*
 * Maps each range preset to its menu text, the key a plot set stores, and its length in seconds,
 * all through one table. PresetSpan turns a preset into a span that ends at the caller's now.
 */
#include "presentation/plot_range.h"

#include <algorithm>

namespace orvante::presentation {
namespace {

struct PresetRow {
  RangePreset preset;
  std::string_view text;
  std::string_view key;
  double seconds;  // 0 for everything
};

constexpr PresetRow kPresetRows[] = {
    {RangePreset::LastHour, "Last hour", "1h", kHour},
    {RangePreset::Last6Hours, "Last 6 hours", "6h", 6 * kHour},
    {RangePreset::LastDay, "Last day", "1d", kDay},
    {RangePreset::LastWeek, "Last week", "7d", 7 * kDay},
    {RangePreset::Last30Days, "Last 30 days", "30d", 30 * kDay},
    {RangePreset::Everything, "Everything", "all", 0},
};

// The table is indexed by the enumerator's value, so the rows must stay in enumerator order.
const PresetRow& RowOf(RangePreset preset) {
  return kPresetRows[static_cast<std::size_t>(preset)];
}

}  // namespace

std::string_view RangePresetText(RangePreset preset) {
  return RowOf(preset).text;
}

std::string_view RangePresetKey(RangePreset preset) {
  return RowOf(preset).key;
}

// The match is exact and case-sensitive; an unknown key gives nullopt.
std::optional<RangePreset> RangePresetOfKey(std::string_view key) {
  for (const PresetRow& row : kPresetRows) {
    if (row.key == key) return row.preset;
  }
  return std::nullopt;
}

TimeSpan PresetSpan(RangePreset preset, double now, const std::optional<TimeSpan>& kept) {
  if (preset == RangePreset::Everything) {
    if (!kept) return {now - kHour, now};
    // The right edge moves out to now when the archive ends earlier.
    return {kept->from, std::max(kept->to, now)};
  }
  // Example: LastDay gives the span from now - kDay to now.
  return {now - RowOf(preset).seconds, now};
}

}  // namespace orvante::presentation
