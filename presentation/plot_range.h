#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "presentation/plot_series.h"

namespace orvante::presentation {

enum class RangePreset { LastHour, Last6Hours, LastDay, LastWeek, Last30Days, Everything };

inline constexpr RangePreset kRangePresets[] = {
    RangePreset::LastHour, RangePreset::Last6Hours, RangePreset::LastDay,
    RangePreset::LastWeek, RangePreset::Last30Days, RangePreset::Everything,
};

// The menu text: "Last hour", "Last 6 hours", "Last day", "Last week", "Last 30 days",
// "Everything".
std::string_view RangePresetText(RangePreset preset);
// The word a plot set keeps: "1h", "6h", "1d", "7d", "30d", "all".
std::string_view RangePresetKey(RangePreset preset);
std::optional<RangePreset> RangePresetOfKey(std::string_view key);

// The span of a preset ending at now (seconds since 1970 UTC, from the caller's clock).
// Everything spans kept, the first and last receive time the archive holds, with the right
// edge at now when that is later; with kept empty (nullopt), the last hour.
TimeSpan PresetSpan(RangePreset preset, double now, const std::optional<TimeSpan>& kept);

}  // namespace orvante::presentation
