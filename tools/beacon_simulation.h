#pragma once

#include <cstdint>

#include "tools/beacon_encoder.h"

namespace orvante::tools {

// On-board time of beacon 0 of every simulation: 2022-02-14 12:00:00 UTC.
inline constexpr double kSimulationEpoch = 1644840000;

// Beacon number index (0, 1, ...) of the simulated spacecraft: plausible values that drift
// with the beacon's time (one second per beacon) plus seeded noise. The same seed and index
// always give the same beacon. Every beacon holds octets 0xC0 and 0xDB, which KISS escapes.
BeaconContent SimulatedBeacon(std::uint64_t seed, int index);

}  // namespace orvante::tools
