/*
 * Converts receive stamps "yyyy-MM-dd HH:mm:ss[.fff]" to and from seconds since 1970 UTC through
 * day counts of the proleptic Gregorian calendar. StampReader keeps the midnight of the last date
 * it parsed, so later stamps of that day read only their time. SeriesOfHistory builds series from
 * a frame history in ascending time order. VisibleSamples, GapThreshold and SegmentStarts rely on
 * that order to find the visible indexes and the gaps that split a line.
 */
#include "presentation/plot_series.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvante::presentation {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
constexpr std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  // January and February count as months of the previous year, so a leap day falls at the end of
  // the counted year. Eras are 400-year cycles of 146097 days, and the negative branch makes the
  // division round down. The final subtraction makes 1970-01-01 day 0, as the static_assert
  // checks.
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  // Days are counted from March 1: March gives 0 and April gives (153 + 2) / 5 = 31.
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

struct CivilDate {
  std::int64_t year, month, day;
};

constexpr CivilDate CivilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t day_of_era = days - era * 146097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t mp = (5 * day_of_year + 2) / 153;
  const std::int64_t day = day_of_year - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // Months 1 and 2 move back into the following civil year.
  return {year_of_era + era * 400 + (month <= 2), month, day};
}

static_assert(DaysFromCivil(1970, 1, 1) == 0);
static_assert(DaysFromCivil(2022, 2, 14) == 19037);
static_assert(CivilFromDays(19037).day == 14);

// The number of digits [position, position + count) of text; -1 unless all are digits.
std::int64_t Digits(std::string_view text, std::size_t position, std::size_t count) {
  std::int64_t number = 0;
  for (std::size_t k = position; k < position + count; ++k) {
    const char c = text[k];
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

}  // namespace

std::optional<double> StampSeconds(std::string_view stamp) {
  if (stamp.size() != 19 && stamp.size() != 23) return std::nullopt;
  if (stamp[4] != '-' || stamp[7] != '-' || stamp[10] != ' ' || stamp[13] != ':' ||
      stamp[16] != ':' || (stamp.size() == 23 && stamp[19] != '.')) {
    return std::nullopt;
  }
  const std::int64_t year = Digits(stamp, 0, 4), month = Digits(stamp, 5, 2),
                     day = Digits(stamp, 8, 2), hour = Digits(stamp, 11, 2),
                     minute = Digits(stamp, 14, 2), second = Digits(stamp, 17, 2),
                     milli = stamp.size() == 23 ? Digits(stamp, 20, 3) : 0;
  // day up to 31 is only a coarse check; the round trip below rejects days a month lacks.
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59 || milli < 0) {
    return std::nullopt;
  }
  const std::int64_t days = DaysFromCivil(year, month, day);
  if (CivilFromDays(days).day != day) return std::nullopt;  // 2022-02-30 and the like
  const std::int64_t seconds = days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  // Milliseconds are summed as an integer before the division. Example: "1970-01-01 00:00:01.500"
  // gives 1500 / 1000 = 1.5.
  return static_cast<double>(seconds * 1000 + milli) / 1000.0;
}

std::optional<double> StampReader::Seconds(std::string_view stamp) {
  // The fast path needs a 23-character stamp whose date matches the cached one. Otherwise the
  // stamp is parsed in full, and a valid 23-character stamp replaces the cache; 19-character
  // stamps never enter it.
  if (stamp.size() != 23 || std::string_view(date_, sizeof date_) != stamp.substr(0, 10) ||
      stamp[10] != ' ' || stamp[13] != ':' || stamp[16] != ':' || stamp[19] != '.') {
    const std::optional<double> seconds = StampSeconds(stamp);
    if (seconds && stamp.size() == 23) {
      stamp.copy(date_, sizeof date_);
      date_seconds_ = *StampSeconds(std::string(stamp.substr(0, 10)) + " 00:00:00.000");
    }
    return seconds;
  }
  const std::int64_t hour = Digits(stamp, 11, 2), minute = Digits(stamp, 14, 2),
                     second = Digits(stamp, 17, 2), milli = Digits(stamp, 20, 3);
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      milli < 0) {
    return std::nullopt;
  }
  const std::int64_t millis = ((hour * 60 + minute) * 60 + second) * 1000 + milli;
  return (date_seconds_ * 1000 + static_cast<double>(millis)) / 1000.0;
}

std::string StampText(double seconds) {
  // Rounded to the nearest millisecond. Division truncates toward zero, so a negative remainder
  // borrows a day. Example: -0.5 s gives millis -500, then days -1 and rest 86399500, which prints
  // as 1969-12-31 23:59:59.500.
  const std::int64_t millis = std::llround(seconds * 1000.0);
  std::int64_t days = millis / (kSecondsPerDay * 1000);
  std::int64_t rest = millis % (kSecondsPerDay * 1000);
  if (rest < 0) {
    rest += kSecondsPerDay * 1000;
    --days;
  }
  const CivilDate date = CivilFromDays(days);
  char text[128];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld.%03lld",
                static_cast<long long>(date.year), static_cast<long long>(date.month),
                static_cast<long long>(date.day), static_cast<long long>(rest / 3600000),
                static_cast<long long>(rest / 60000 % 60), static_cast<long long>(rest / 1000 % 60),
                static_cast<long long>(rest % 1000));
  return text;
}

PlotSeries SeriesOfHistory(const decoding::FrameHistory& history,
                           std::span<const decoding::FieldIndex> fields, const TimeSpan& span) {
  struct Row {
    double time;
    int position;
  };
  std::vector<Row> rows;
  // Records are read by position from 1 to Count().
  for (int position = 1; position <= history.Count(); ++position) {
    std::string_view stamp = history.RecordAt(position).RxTimestamp;
    // A 27-character stamp ending in " UTC" is cut to the 23-character form StampSeconds accepts.
    if (stamp.size() == 27 && stamp.substr(23) == " UTC") stamp.remove_suffix(4);
    const std::optional<double> time = StampSeconds(stamp);
    // Stamps that do not parse are skipped, and the span includes both ends.
    if (time && *time >= span.from && *time <= span.to) rows.push_back({*time, position});
  }
  // stable_sort keeps history order among frames with equal times.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.time < b.time; });
  PlotSeries series;
  series.fields.assign(fields.begin(), fields.end());
  series.values.resize(fields.size());
  for (const Row& row : rows) {
    series.times.push_back(row.time);
    const decoding::TelemetryRecord& record = history.RecordAt(row.position);
    for (std::size_t trace = 0; trace < fields.size(); ++trace) {
      series.values[trace].push_back(record.Values[static_cast<std::size_t>(fields[trace])]);
    }
  }
  return series;
}

// times must be ascending. The range covers from to to, both included. When from is after to, last
// cannot fall before first, so the range is empty.
IndexRange VisibleSamples(std::span<const double> times, const TimeSpan& span) {
  const auto first = std::lower_bound(times.begin(), times.end(), span.from);
  const auto last = std::upper_bound(first, times.end(), span.to);
  return {static_cast<std::size_t>(first - times.begin()),
          static_cast<std::size_t>(last - times.begin())};
}

// The threshold is the median spacing times kGapSpacings, and never below kMinimumGapSeconds. For
// an even count nth_element takes the upper middle; for example, spacings 1, 1, 1, 30 give median
// 1.
double GapThreshold(std::span<const double> times) {
  if (times.size() < 2) return kMinimumGapSeconds;
  std::vector<double> spacings(times.size() - 1);
  for (std::size_t k = 1; k < times.size(); ++k)
    spacings[k - 1] = times[k] - times[k - 1];
  const auto middle = spacings.begin() + static_cast<std::ptrdiff_t>(spacings.size() / 2);
  std::nth_element(spacings.begin(), middle, spacings.end());
  return std::max(kGapSpacings * *middle, kMinimumGapSeconds);
}

// A non-empty series always starts a segment at 0. Example: times 0, 1, 2, 50, 51 with threshold 5
// give starts 0 and 3.
std::vector<std::size_t> SegmentStarts(std::span<const double> times, double threshold) {
  std::vector<std::size_t> starts;
  if (times.empty()) return starts;
  starts.push_back(0);
  for (std::size_t k = 1; k < times.size(); ++k) {
    if (times[k] - times[k - 1] > threshold) starts.push_back(k);
  }
  return starts;
}

}  // namespace orvante::presentation
