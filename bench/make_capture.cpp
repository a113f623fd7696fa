// make_capture N path: writes a capture file of N beacons, each behind its time-stamp record.
#include <cstdlib>
#include <fstream>

#include "tests/support/capture_files.h"

int main(int argc, char* argv[]) {
  if (argc != 3) return 2;
  const int frames = std::atoi(argv[1]);
  std::ofstream file(argv[2], std::ios::binary);
  constexpr int kBatch = 1000;
  for (int first = 1; first <= frames; first += kBatch) {
    const int last = first + kBatch - 1 < frames ? first + kBatch - 1 : frames;
    file << orvante::test_support::CaptureBytes(first, last);
  }
  return file ? 0 : 1;
}
