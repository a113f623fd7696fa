/*
 * Parses the simulator's arguments; help or version goes to standard output with exit 0, a parse
 * error goes to standard error with exit 2, and otherwise the simulator runs and its result
 * becomes the exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "orvante/version.h"
#include "tools/kiss_simulator.h"

int main(int argc, char* argv[]) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const auto parsed = orvante::tools::ParseSimulatorOptions(arguments);
  if (parsed.help) {
    std::cout << orvante::tools::SimulatorUsage();
    return 0;
  }
  if (parsed.version) {
    std::cout << orvante::VersionLine("orvante-sim");
    return 0;
  }
  if (!parsed.error.empty()) {
    std::cerr << "orvante-sim: " << parsed.error << " (try 'orvante-sim --help')\n";
    return 2;
  }
  return orvante::tools::RunSimulator(parsed.options, std::cout, std::cerr);
}
