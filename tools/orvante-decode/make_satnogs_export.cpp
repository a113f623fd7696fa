// Writes a SatNOGS export of random beacons for the benchmark:
//   make_satnogs_export LINES OUT.csv [SEED]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "tests/support/beacons.h"

int main(int argc, char** argv) {
  // LINES and OUT.csv are required; a missing SEED falls back to 1, so runs without one repeat the
  // same random sequence.
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s LINES OUT.csv [SEED]\n", argv[0]);
    return 2;
  }
  const long lines = std::atol(argv[1]);
  std::mt19937 random(argc > 3 ? static_cast<unsigned>(std::atol(argv[3])) : 1u);
  std::ofstream out(argv[2], std::ios::binary);
  out << "timestamp|frame\r\n";
  // The stamp second wraps every 86400 lines: i = 90000 gives second 3600.
  for (long i = 0; i < lines; ++i) {
    const auto line = orvante::test_support::SatnogsLine(
        orvante::test_support::Stamp(static_cast<int>(i % 86400)),
        orvante::test_support::RandomBeaconOctets(random));
    out << line << "\r\n";
  }
  // A failed open or any failed write leaves out failed, giving status 1.
  return out ? 0 : 1;
}
