#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvante::service {

// One KISS server as the status line shows it.
struct LinkState {
  std::string name;   // "host:port", or the serial device
  std::string state;  // "Connected", "Connecting", "Error", ...
  std::uint64_t frames = 0;
};

// What the service has done since its start; the hourly summary tells the difference.
struct ServiceTotals {
  std::uint64_t frames = 0;
  std::uint64_t decoded = 0;
  std::uint64_t shared = 0;
};

// The one line `systemctl status` shows: "1 of 2 servers connected (a:1 Connected, b:2
// Error); 1,234 frames, 1,200 decoded".
std::string StatusText(const std::vector<LinkState>& links, const ServiceTotals& totals);

// The hourly log line: what the last hour brought, then the totals since the start.
std::string SummaryText(const ServiceTotals& hour, const ServiceTotals& since_start);

// "1,234 frames, 1,200 decoded, 1,100 shared".
std::string CountsText(const ServiceTotals& totals);

// Durations in a histogram of 10 us steps up to 100 ms (longer ones in the last step), so
// that a service running for months keeps them in a fixed 80 kB.
class LatencyHistogram {
 public:
  static constexpr std::int64_t kStepUs = 10;
  static constexpr std::size_t kSteps = 10000;

  void Add(std::int64_t microseconds);
  std::uint64_t count() const { return count_; }
  // The duration below which the given share (0 to 1) of those added lie, in microseconds,
  // to the step; 0 when none was added.
  std::int64_t Quantile(double share) const;
  // "median 0.35 ms, 99th percentile 1.20 ms over 7,200 reads" ("at least 100.00 ms" for
  // the last step); empty when none was added.
  std::string Text() const;

 private:
  std::array<std::uint64_t, kSteps> steps_{};
  std::uint64_t count_ = 0;
};

// "1,234,567".
std::string Grouped(std::uint64_t number);

}  // namespace orvante::service
