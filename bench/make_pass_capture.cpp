// make_pass_capture DAYS FIRST_DAY PATH: a capture file of simulated beacons received in
// passes over DAYS days from FIRST_DAY (yyyy-MM-dd) on: a pass of 12 minutes every 97
// minutes, a beacon every 10 s, and a short frame of another length in every fifth pass.
// Plots of a few days with gaps between the passes are drawn from it.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "intake/kiss.h"
#include "presentation/plot_series.h"
#include "tests/support/capture_files.h"
#include "tools/beacon_simulation.h"

int main(int argc, char* argv[]) {
  if (argc != 4) {
    std::fputs("usage: make_pass_capture DAYS FIRST_DAY PATH\n", stderr);
    return 2;
  }
  using orvante::presentation::StampSeconds;
  using orvante::presentation::StampText;
  const int days = std::atoi(argv[1]);
  const auto first = StampSeconds(std::string(argv[2]) + " 00:00:00.000");
  if (days <= 0 || !first) return 2;
  constexpr double kPassEvery = 97 * 60, kPassLength = 12 * 60, kFrameEvery = 10;
  std::ofstream file(argv[3], std::ios::binary);
  int pass = 0;
  for (double start = *first + 17 * 60; start < *first + days * 86400.0;
       start += kPassEvery, ++pass) {
    for (double t = start; t < start + kPassLength; t += kFrameEvery) {
      const auto index = static_cast<int>(t - *first);
      const auto beacon = orvante::tools::EncodeBeacon(orvante::tools::SimulatedBeacon(1, index));
      file << orvante::test_support::CaptureEntry(
          StampText(t), orvante::intake::KissFrameOf(orvante::tools::AsBytes(beacon)));
    }
    if (pass % 5 == 0) {
      const std::string short_frame(100, 'x');
      file << orvante::test_support::CaptureEntry(StampText(start + 3),
                                                  orvante::intake::KissFrameOf(short_frame));
    }
  }
  return file ? 0 : 1;
}
