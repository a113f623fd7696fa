// Writes the input files of the batch decoder's golden tests into the folder given:
//   make_golden_inputs tests/data/decode
// The expected files beside them come from orvante-decode and were checked by hand.
#include <fstream>
#include <random>
#include <string>

#include "intake/kiss.h"
#include "tests/support/beacons.h"
#include "tests/support/capture_files.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace orvante::test_support;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  std::mt19937 random(2022);
  std::string beacons[12];
  for (auto& beacon : beacons)
    beacon = RandomBeaconOctets(random);
  // Octets that need escapes in a KISS frame: C0, and DB followed by DC.
  beacons[0][100] = '\xC0';
  beacons[0][120] = '\xDB';
  beacons[0][121] = '\xDC';

  // SatNOGS export with CR LF: a repeated line, a 271-octet line, lower-case hexadecimal.
  std::string lower = SatnogsLine(Stamp(75603), beacons[4]);
  for (std::size_t i = 20; i < lower.size(); ++i)
    lower[i] = static_cast<char>(std::tolower(lower[i]));
  const std::string repeated = SatnogsLine(Stamp(75602), beacons[3]);
  WriteFile(folder + "/pass_a.csv", "timestamp|frame\r\n" + SatnogsLine(Stamp(75600), beacons[1]) +
                                        "\r\n" + SatnogsLine(Stamp(75601), beacons[2]) + "\r\n" +
                                        repeated + "\r\n" + repeated + "\r\n" +
                                        SatnogsLine(Stamp(75605), beacons[5].substr(0, 271)) +
                                        "\r\n" + lower + "\r\n");
  // LF line ends only, and no line end after the last line.
  WriteFile(folder + "/Pass_b.csv", "timestamp|frame\n" + SatnogsLine(Stamp(75700), beacons[6]) +
                                        "\n" + SatnogsLine(Stamp(75701), beacons[7]));

  // Capture file of one day: a frame before any time stamp, written time stamps, a short
  // record, two frames in one chunk, a binary time stamp (1645135000123 ms).
  std::string day1 = orvante::intake::KissFrameOf(beacons[8]);
  day1 += CaptureEntry("2022-02-17 21:56:38.001", orvante::intake::KissFrameOf(beacons[0]));
  day1 +=
      CaptureEntry("2022-02-17 21:56:39.250", orvante::intake::KissFrameOf(std::string(19, 'x')));
  day1 += CaptureEntry("2022-02-17 21:56:39.500", orvante::intake::KissFrameOf(beacons[9]) +
                                                      orvante::intake::KissFrameOf(beacons[10]));
  day1 += std::string("\xC0\x09\x00\x00\x01\x7F\x09\xAF\xF2\x3B\xC0", 11);
  day1 += orvante::intake::KissFrameOf(beacons[11]);
  WriteFile(folder + "/2022-02-17_orvante.kss", day1);
  // The next day: its first frame comes before its first time stamp.
  WriteFile(folder + "/2022-02-18_orvante.kss",
            orvante::intake::KissFrameOf(beacons[1]) +
                CaptureEntry("2022-02-18 00:00:01.000", orvante::intake::KissFrameOf(beacons[2])));
  return 0;
}
