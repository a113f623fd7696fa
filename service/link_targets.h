#pragma once

#include <string>
#include <vector>

#include "settings/configuration.h"

namespace orvante::service {

// Where one live road of the service comes from: a KISS server over TCP, or a serial TNC.
struct LinkTarget {
  std::string host;  // the serial device for a serial TNC
  int port = 0;      // 0 when conf.ini names none (the connection then says so)
  bool serial = false;
  int baud = 9600;
  // "host:port" (the name its frames are archived under), or the device.
  std::string Name() const { return serial ? host : host + ":" + std::to_string(port); }
  friend bool operator==(const LinkTarget&, const LinkTarget&) = default;
};

// The KISS servers conf.ini names: TCP_SERVER with TCP_PORT, then each of TCP_SERVERS not
// named before, then the serial TNC of SERIAL_PORT.
std::vector<LinkTarget> LinkTargets(const settings::Configuration& configuration);

}  // namespace orvante::service
