#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/frame_history.h"
#include "decoding/telemetry_record.h"

// The samples a plot draws and the rules that shape them: receive times as seconds since
// 1970-01-01 00:00:00 UTC (a double holds every millisecond of the kept stamps exactly
// enough to give the stamp back), the gaps between passes, the visible part.
namespace orvante::presentation {

// Lengths of time in seconds, as the plots count times.
inline constexpr double kMinute = 60, kHour = 3600, kDay = 86400, kWeek = 7 * kDay;

// Samples of several fields from one set of receptions: every trace has a value for every
// reception, so the receive times are kept once.
struct PlotSeries {
  std::vector<decoding::FieldIndex> fields;  // one per trace
  std::vector<double> times;                 // receive times, ascending
  std::vector<std::vector<double>> values;   // values[trace][reception]

  std::size_t size() const { return times.size(); }
};

// A time span, both ends included; seconds since 1970 UTC.
struct TimeSpan {
  double from = 0;
  double to = 0;

  bool operator==(const TimeSpan&) const = default;
};

// Receptions [first, last) of a series.
struct IndexRange {
  std::size_t first = 0;
  std::size_t last = 0;

  std::size_t size() const { return last - first; }
  bool empty() const { return first == last; }
};

// The seconds of a kept stamp "yyyy-MM-dd HH:mm:ss.fff" (also without ".fff"); nullopt for
// any other text, the empty one of an unknown time included.
std::optional<double> StampSeconds(std::string_view stamp);

// The same for stamps read one after the other: the seconds of the last date are kept, as
// neighbouring stamps nearly always share their date.
class StampReader {
 public:
  std::optional<double> Seconds(std::string_view stamp);

 private:
  char date_[10] = {};
  double date_seconds_ = 0;
};

// The kept stamp of a time, to the nearest millisecond: "2022-02-14 00:00:01.000".
std::string StampText(double seconds);

// The samples of fields over span from the records of the history, for a station without an
// archive: in time order (the history keeps them in the order they came), receive stamps of
// every road understood ("... UTC" of a capture file too), records of unknown time left out.
PlotSeries SeriesOfHistory(const decoding::FrameHistory& history,
                           std::span<const decoding::FieldIndex> fields, const TimeSpan& span);

// The samples with from <= time <= to.
IndexRange VisibleSamples(std::span<const double> times, const TimeSpan& span);

// Two neighbouring samples further apart than this (in seconds) are not joined by a line:
// ten times the median spacing of the samples, and at least a minute.
inline constexpr double kGapSpacings = 10;
inline constexpr double kMinimumGapSeconds = 60;
double GapThreshold(std::span<const double> times);

// The index of each sample that starts a segment: 0, then every sample further than
// threshold seconds after the one before it. Empty for no samples.
std::vector<std::size_t> SegmentStarts(std::span<const double> times, double threshold);

}  // namespace orvante::presentation
