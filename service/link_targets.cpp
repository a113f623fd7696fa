/*
 * Builds the ordered list of live links from the configuration. The main TCP server comes first if
 * its host is set and not empty, with port 0 when none is given. Each extra server follows unless
 * the same host and port pair is already listed. The serial port, when set, comes last.
 */
#include "service/link_targets.h"

#include <algorithm>

namespace orvante::service {

std::vector<LinkTarget> LinkTargets(const settings::Configuration& configuration) {
  std::vector<LinkTarget> targets;
  const settings::ServerSettings& server = configuration.server;
  if (server.host && !server.host->empty()) {
    targets.push_back(LinkTarget{*server.host, server.port.value_or(0)});
  }
  for (const settings::ServerAddress& more : configuration.more_servers) {
    // The search also covers the main server, so an extra server equal to it is dropped. The same
    // host with another port is kept.
    const bool named = std::any_of(targets.begin(), targets.end(), [&](const LinkTarget& t) {
      return t.host == more.host && t.port == more.port;
    });
    if (!named) targets.push_back(LinkTarget{more.host, more.port});
  }
  if (configuration.serial.port) {
    // Serial target: the device name in host, port 0, serial true, and the configured baud.
    targets.push_back(LinkTarget{*configuration.serial.port, 0, true, configuration.serial.baud});
  }
  return targets;
}

}  // namespace orvante::service
