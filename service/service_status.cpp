#include "service/service_status.h"

namespace orvante::service {
std::string CountsText(const ServiceTotals& totals) {
  return Grouped(totals.frames) + " frames, " + Grouped(totals.decoded) + " decoded, " +
         Grouped(totals.shared) + " shared";
}

std::string Grouped(std::uint64_t number) {
  std::string digits = std::to_string(number);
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

}  // namespace orvante::service
