#pragma once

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

// "1,234,567".
std::string Grouped(std::uint64_t number);

}  // namespace orvante::service
