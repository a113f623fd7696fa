// make_distinct_capture N path: writes a capture file of N different beacons, one a second
// from 14 February 2022 00:00:01 UTC on, each behind its time-stamp record.
#include <cstdlib>
#include <fstream>

#include "archive/tests/archive_fixture.h"

int main(int argc, char* argv[]) {
  if (argc != 3) return 2;
  const int frames = std::atoi(argv[1]);
  std::ofstream file(argv[2], std::ios::binary);
  constexpr int kBatch = 10000;
  for (int first = 1; first <= frames; first += kBatch) {
    const int last = first + kBatch - 1 < frames ? first + kBatch - 1 : frames;
    file << orvante::archive::CaptureOf(first, last);
  }
  return file ? 0 : 1;
}
