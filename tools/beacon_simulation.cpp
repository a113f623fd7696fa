/*
 * Builds one simulated beacon that depends only on a seed and a beacon number. Mix folds the two
 * into the seed of a Values generator, whose Wave and Uniform calls share one random stream, and
 * the beacon number also serves as the time in seconds. SimulatedBeacon fills
 * BeaconContent::values field by field, so the order of the calls that draw fixes every noisy
 * value. Adding, removing or reordering such a call, or giving a noise of 0 a nonzero value,
 * changes every noisy value after it.
 */
#include "tools/beacon_simulation.h"

#include <cmath>
#include <numbers>
#include <random>

namespace orvante::tools {
namespace {

// The seed times an odd constant, plus the index taken as 32 unsigned bits, so neighbouring
// indexes of one seed start different streams. A negative index wraps, so -1 adds 4294967295.
std::uint64_t Mix(std::uint64_t seed, int index) {
  const std::uint64_t golden = 0x9E3779B97F4A7C15U;
  return seed * golden + static_cast<std::uint32_t>(index);
}

class Values {
 public:
  // t_ is the index itself, so beacon 90 lies 90 seconds into every wave's period.
  Values(std::uint64_t seed, int index)
      : random_(Mix(seed, index)), t_(static_cast<double>(index)) {}

  // centre + amplitude * sin(2 pi t / period) + uniform noise of +-noise.
  double Wave(double centre, double amplitude, double period, double noise = 0) {
    const double wave = centre + amplitude * std::sin(2 * std::numbers::pi * t_ / period);
    // With noise 0 nothing is drawn, so a noise-free wave leaves the stream unchanged for the
    // calls after it.
    return noise == 0 ? wave
                      : wave + std::uniform_real_distribution<double>(-noise, noise)(random_);
  }
  double Uniform(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random_);
  }
  double t() const { return t_; }

 private:
  std::mt19937_64 random_;
  double t_;
};

}  // namespace

BeaconContent SimulatedBeacon(std::uint64_t seed, int index) {
  BeaconContent beacon;
  beacon.destination = "CQ";
  beacon.source = "ORV1";
  beacon.source_ssid = 1;
  Values v(seed, index);
  auto& x = beacon.values;
  const double n = v.t();
  const bool eclipse = std::fmod(n, 5400) >= 3600;  // 90-minute orbit, a third in shadow

  x[0] = 86400 + n;  // seconds since the last reset
  x[1] = std::floor(v.Uniform(0, 1000));
  x[2] = std::fmod(std::floor(n / 20), 256);
  x[3] = std::fmod(std::floor(n / 500), 256);
  // The difference of the two counters, clamped at 0. For example, n = 1000 gives 50 - 2 = 48,
  // while n = 5120 wraps x[2] to 0 and gives 0 rather than -10.
  x[4] = x[2] - x[3] < 0 ? 0 : x[2] - x[3];
  x[5] = 0x2A;
  x[6] = 0x11;
  x[7] = 3;
  x[8] = (eclipse ? 0x80 : 0) | 0x67;  // SD cards, heater, ADCS, CIP, DAXSS
  for (int k = 0; k < 6; ++k) {
    // Two banks of six counters, where k = 0 gives 1000 + n/4 and 1000 + n/2, rounded down. x[21]
    // of the first bank is replaced a few lines below.
    x[static_cast<std::size_t>(17 + k)] = 1000 * (k + 1) + std::floor(n / 4);
    x[static_cast<std::size_t>(23 + k)] = 1000 * (k + 1) + std::floor(n / 2);
  }
  // Low octets C0 DB: every frame needs both KISS escapes.
  x[21] = 0xDBC0 + 65536 * std::fmod(n, 4096);
  x[29] = 86400 * 3 - std::fmod(n, 86400);
  x[30] = 0x7F;
  x[39] = 0;
  x[40] = v.Wave(21, 3, 5400, 0.05);
  x[41] = v.Wave(22, 3, 5400, 0.05);
  x[42] = v.Wave(20, 3, 5400, 0.05);
  x[43] = std::round(v.Wave(18, 6, 5400));
  x[45] = 0x80 | 0x08 | 0x01;  // locked, AFC, channel 1
  x[52] = v.Wave(0.5, 0.1, 600, 0.02);
  x[53] = v.Wave(7.9, 0.1, 5400, 0.01);
  x[54] = v.Wave(0.2, 0.05, 600);
  x[55] = v.Wave(24, 4, 5400, 0.1);
  x[56] = v.Wave(23, 4, 5400, 0.1);
  x[57] = v.Wave(19, 4, 5400, 0.1);
  x[58] = std::fmod(std::floor(n / 30), 256);
  x[59] = 0;
  x[60] = kSimulationEpoch - 315964800 + 18 + n;  // GPS seconds
  x[61] = 0xE0 | 0x05;
  x[68] = v.Wave(12, 8, 5400, 0.4);
  x[69] = v.Wave(24, 3, 5400, 0.02);
  x[70] = v.Wave(25, 3, 5400, 0.02);
  x[71] = v.Wave(23, 3, 5400, 0.02);
  x[72] = v.Wave(3.3, 0.01, 60, 0.002);
  x[73] = v.Wave(0, 0.9, 300);
  x[74] = v.Wave(0, 0.4, 450);
  x[75] = v.Wave(0.5, 0.3, 600);
  x[76] = v.Wave(1200, 300, 900, 2);
  x[77] = v.Wave(-800, 200, 900, 2);
  x[78] = v.Wave(400, 100, 900, 2);
  x[79] = std::round(v.Wave(0, 1500, 120, 20));
  x[80] = std::round(v.Wave(0, 1200, 150, 20));
  x[81] = std::round(v.Wave(-300, 800, 180, 20));
  x[85] = kSimulationEpoch + n;
  x[86] = 0x21;
  x[87] = std::fmod(std::floor(n / 60), 256);
  x[88] = 0;
  x[89] = 1;
  x[90] = v.Wave(27, 2, 5400, 0.05);
  x[91] = std::floor(v.Uniform(1000, 5000));
  x[92] = std::floor(v.Wave(2048, 300, 300));
  x[93] = std::floor(v.Wave(2048, 300, 450));
  x[94] = std::floor(v.Uniform(10, 200));
  x[95] = std::floor(v.Wave(eclipse ? 80 : 90, 8, 5400));
  x[96] = v.Wave(180, 20, 300, 2);
  x[97] = v.Wave(5.0, 0.02, 60, 0.005);
  // Eight pairs at 98 + 2k: a value whose centre and period grow with k, then one near 5.0 (8.1
  // for k = 3). The pairs from k = 4 on (106 to 113) are overwritten below, but their draws still
  // shift the stream.
  for (int k = 0; k < 8; ++k) {
    const auto rail = static_cast<std::size_t>(98 + 2 * k);
    x[rail] = v.Wave(120 + 40 * k, 15, 300 + 60 * k, 1.5);
    x[rail + 1] = v.Wave(k == 3 ? 8.1 : 5.0, 0.05, 600, 0.005);
  }
  // In eclipse these six fields take fixed values and draw nothing, so every later noisy field
  // differs between eclipse and sunlit beacons of one seed.
  x[106] = eclipse ? 0 : v.Wave(380, 60, 900, 5);
  x[107] = eclipse ? 0.2 : v.Wave(16.5, 0.5, 900, 0.05);
  x[108] = eclipse ? 0 : v.Wave(390, 60, 800, 5);
  x[109] = eclipse ? 0.2 : v.Wave(16.4, 0.5, 800, 0.05);
  x[110] = eclipse ? 0 : v.Wave(400, 60, 700, 5);
  x[111] = eclipse ? 0.2 : v.Wave(16.6, 0.5, 700, 0.05);
  x[112] = std::floor(v.Wave(4000, 100, 5400));
  x[113] = 0;
  x[114] = 0;
  x[115] = 0;
  x[116] = 0;
  x[117] = v.Wave(eclipse ? 600 : 400, 100, 600, 5);  // a magnitude: the count is unsigned
  x[118] = v.Wave(8.0, 0.1, 5400, 0.005);
  x[119] = v.Wave(160, 20, 300, 2);
  x[120] = v.Wave(5.0, 0.02, 60, 0.005);
  x[121] = v.Wave(210, 25, 300, 2);
  x[122] = v.Wave(3.3, 0.01, 60, 0.002);
  x[123] = v.Wave(140, 15, 300, 2);
  x[124] = v.Wave(5.0, 0.02, 60, 0.005);
  for (const std::size_t board : {125U, 126U, 127U, 128U, 130U, 132U}) {
    x[board] = v.Wave(18 + static_cast<double>(board - 125), 10, 5400, 0.2);
  }
  x[129] = v.Wave(15, 3, 5400, 0.1);
  x[131] = v.Wave(16, 3, 5400, 0.1);
  x[133] = x[95];
  // Rounded through float, so these fields hold x[129] and x[131] at single precision.
  x[134] = static_cast<float>(x[129]);
  x[135] = static_cast<float>(x[131]);
  x[136] = 4;
  return beacon;
}

}  // namespace orvante::tools
