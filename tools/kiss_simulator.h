#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace orvante::tools {

// How the simulator hands its KISS frames to TCP.
enum class DeliveryMode {
  One,      // one frame per write
  Split,    // every frame in two or three writes, cut at random places
  Merged,   // two to four frames in one write
  Noise,    // short runs of junk (no FEND) between the frames
  Abort,    // after the last frame, half a frame and then the connection is closed
  Hostile,  // junk between short FEND runs, 10 MB without a FEND, then the frames
};

struct SimulatorOptions {
  int port = 8001;  // 0: the system picks a free port
  double rate = 1;  // frames per second
  long long count = 1000;
  std::uint64_t seed = 1;
  DeliveryMode mode = DeliveryMode::One;
};

// Options from the command line (without the program name). On failure, error holds a
// message; help is set for --help.
struct ParsedSimulatorOptions {
  SimulatorOptions options;
  bool help = false;
  std::string error;
};
ParsedSimulatorOptions ParseSimulatorOptions(const std::vector<std::string>& arguments);

std::string SimulatorUsage();

// Serves options.count beacons on 127.0.0.1, one client at a time, and returns when all
// are sent (or 0 on a setup failure, with the reason on err). Prints
// "listening on 127.0.0.1:<port>" on out once the port is open.
int RunSimulator(const SimulatorOptions& options, std::ostream& out, std::ostream& err);

// The bytes the simulator writes for beacons first to first + count - 1, one string per
// write, without pauses; for tests of a reader.
std::vector<std::string> SimulatorWrites(const SimulatorOptions& options, long long first,
                                         long long count);

}  // namespace orvante::tools
