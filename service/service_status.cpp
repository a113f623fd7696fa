/*
 * Builds the service's status and summary lines and keeps read latencies in a fixed-size
 * histogram. StatusText and SummaryText turn link states and ServiceTotals into one line each,
 * with counts grouped in thousands by Grouped. LatencyHistogram counts durations in 10 us steps
 * and reports quantiles as the upper edge of a step.
 */
#include "service/service_status.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvante::service {
std::string CountsText(const ServiceTotals& totals) {
  return Grouped(totals.frames) + " frames, " + Grouped(totals.decoded) + " decoded, " +
         Grouped(totals.shared) + " shared";
}

std::string Grouped(std::uint64_t number) {
  std::string digits = std::to_string(number);
  // Commas go in from the right every three digits. For "1234567", one goes in at index 4 and then
  // at index 1, giving "1,234,567"; three digits or fewer get none.
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), 1, ',');
  return digits;
}

std::string StatusText(const std::vector<LinkState>& links, const ServiceTotals& totals) {
  std::size_t connected = 0;
  std::string each;
  for (const LinkState& link : links) {
    if (link.state == "Connected") ++connected;
    if (!each.empty()) each += ", ";
    each += link.name + " " + link.state;
  }
  // A single link reads "connected" or "not connected", any other number reads "n of m". For an
  // empty list, the next line replaces this text.
  std::string text = links.size() == 1 ? std::string(connected == 1 ? "connected" : "not connected")
                                       : std::to_string(connected) + " of " +
                                             std::to_string(links.size()) + " servers connected";
  if (links.empty()) text = "no KISS server named in conf.ini";
  if (!each.empty()) text += " (" + each + ")";
  return text + "; " + Grouped(totals.frames) + " frames, " + Grouped(totals.decoded) + " decoded";
}

std::string SummaryText(const ServiceTotals& hour, const ServiceTotals& since_start) {
  return "last hour: " + CountsText(hour) + "; since start: " + CountsText(since_start);
}

void LatencyHistogram::Add(std::int64_t microseconds) {
  // Negative durations count as 0, and anything from 100 ms up lands in the last step. For
  // example, 355 us lands in step 35.
  const std::int64_t step = std::max<std::int64_t>(microseconds, 0) / kStepUs;
  ++steps_[std::min(static_cast<std::size_t>(step), kSteps - 1)];
  ++count_;
}

std::int64_t LatencyHistogram::Quantile(double share) const {
  if (count_ == 0) return 0;
  // wanted is the rank of the share, at least 1: the median of 3 reads is rank 2. The first step
  // whose running count reaches it gives its upper edge, so step 35 reports 360 us.
  const auto wanted = static_cast<std::uint64_t>(std::ceil(share * static_cast<double>(count_)));
  std::uint64_t seen = 0;
  for (std::size_t step = 0; step < kSteps; ++step) {
    seen += steps_[step];
    if (seen >= std::max<std::uint64_t>(wanted, 1)) {
      return static_cast<std::int64_t>(step + 1) * kStepUs;
    }
  }
  return static_cast<std::int64_t>(kSteps) * kStepUs;
}

std::string LatencyHistogram::Text() const {
  if (count_ == 0) return {};
  // The last step holds every longer duration too.
  const auto ms = [](std::int64_t us) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%.2f ms",
                  us >= static_cast<std::int64_t>(kSteps) * kStepUs ? "at least " : "",
                  static_cast<double>(us) / 1000.0);
    return std::string(text);
  };
  return "median " + ms(Quantile(0.5)) + ", 99th percentile " + ms(Quantile(0.99)) + " over " +
         Grouped(count_) + " reads";
}

}  // namespace orvante::service
