/*
 * Checks EncodeBeacon by running its octets through the program's own beacon decoder and comparing
 * the decoded fields with what was encoded. The tests cover the address and protocol octets, a
 * round trip of simulated beacons within half a calibration step, rounding and clamping of single
 * fields, and the inversion of the two thermistor curves against a scan of every count. They also
 * check that SimulatedBeacon gives the same beacon for the same seed and index, and that its
 * beacons need KISS escapes. Decoded is the path shared by most tests: octets to a frame buffer,
 * DecodeBeacon into a fresh history, then the record read back.
 */
#include "tools/beacon_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "decoding/beacon_decoder.h"
#include "decoding/conversions.h"
#include "intake/kiss.h"
#include "tools/beacon_simulation.h"

namespace orvante::tools {
namespace {

using decoding::FieldCount;
using decoding::TelemetryRecord;

// A new FrameHistory for each call, so no frame decoded by an earlier test can affect the record.
TelemetryRecord Decoded(const BeaconOctets& octets) {
  decoding::FrameHistory history;
  decoding::DecodeBeacon(ToFrameBuffer(octets), "rx", history);
  return history.RecordAt(1);
}

// Values that the encoder reads (the bit and mask fields follow from their octet).
bool Written(std::size_t field) {
  return !(field >= 9 && field <= 16) && !(field >= 31 && field <= 38) &&
         !(field >= 46 && field <= 51) && !(field >= 62 && field <= 67) && field != 44 &&
         !(field >= 82 && field <= 84);
}

TEST(EncodeBeacon, AddressesAndProtocolOctets) {
  BeaconContent content;
  content.destination = "CQ";
  content.source = "N0CALL";
  content.source_ssid = 7;
  const BeaconOctets octets = EncodeBeacon(content);
  const BeaconOctets expected_address = {0x86, 0xA2, 0x40, 0x40, 0x40, 0x40, 0x60,
                                         0x9C, 0x60, 0x86, 0x82, 0x98, 0x98, 0x6F};
  EXPECT_TRUE(std::equal(octets.begin(), octets.begin() + 14, expected_address.begin()));
  EXPECT_EQ(octets[14], 0x03);
  EXPECT_EQ(octets[15], 0xF0);
  // SSID 0 leaves the source without a suffix and SSID 15 adds "-15", as the expected
  // "N0CALL->ORV1-15" shows.
  content.destination = "ORV1";
  content.destination_ssid = 15;
  content.source_ssid = 0;
  EXPECT_EQ(decoding::AddressLine(ToFrameBuffer(EncodeBeacon(content))), "N0CALL->ORV1-15");
}

TEST(EncodeBeacon, DecodesToTheValuesWithinOneCalibrationStep) {
  for (int index : {0, 1, 977, 4000}) {
    const BeaconContent content = SimulatedBeacon(7, index);
    const TelemetryRecord record = Decoded(EncodeBeacon(content));
    for (std::size_t field = 0; field < FieldCount; ++field) {
      if (!Written(field)) continue;
      const double sent = content.values[field];
      const double got = record.Values[field];
      // Half the coarsest steps: 0.8 C (68), 1.25 mA (110), 1.5 C of the battery curve near
      // 15 C (129, 131).
      const double tolerance = field == 129 || field == 131 ? 0.8 : field == 110 ? 0.63 : 0.41;
      EXPECT_NEAR(got, sent, tolerance) << "field " << field << " of beacon " << index;
    }
    // Only beacon 0 has a pinned OBC time; for the other indexes the record is compared with
    // itself.
    EXPECT_EQ(record.ObcTimestamp, index == 0 ? "2022-02-14 12:00:00" : record.ObcTimestamp);
    // Field 85 advances by one for each beacon index, starting from kSimulationEpoch.
    EXPECT_EQ(record.Values[85], kSimulationEpoch + index);
  }
}

TEST(EncodeBeacon, RoundsToTheNearestCountAndClampsToTheFieldRange) {
  BeaconContent content;
  auto& v = content.values;
  v[2] = 300;      // one octet: 255 at most
  v[43] = -200;    // signed octet: -128 at least
  v[40] = 1.0;     // 128 * 0.007813 = 1.000064 is nearer than 127 * 0.007813
  v[55] = -50.04;  // raw 0 gives -50, raw 1 gives -49.93
  v[95] = 99;      // Int(raw * 0.003906): the first count that gives 99
  v[52] = 0.5;     // (raw * 4e-5) * 1000: raw 12.5 does not exist, 12 or 13 are equally near
  v[134] = -12.25;
  v[136] = 192;  // 0xC0
  v[8] = 0xA5;
  const TelemetryRecord record = Decoded(EncodeBeacon(content));
  EXPECT_EQ(record.Values[2], 255);
  EXPECT_EQ(record.Values[43], -128);
  // Exact equality holds because the decoder multiplies the same count 128 by the same 0.007813.
  EXPECT_EQ(record.Values[40], 128 * 0.007813);
  EXPECT_EQ(record.Values[55], -50);
  EXPECT_EQ(record.Values[95], 99);
  // Raw 12 gives 0.48 and raw 13 gives 0.52, each 0.02 away from 0.5, so a tolerance of 0.021
  // admits either.
  EXPECT_NEAR(record.Values[52], 0.5, 0.021);
  EXPECT_EQ(record.Values[134], -12.25);
  EXPECT_EQ(record.Values[136], 192);
  // 0xA5 reads the same in either bit order, so fields 9, 10 and 16 give 1, 0 and 1 whichever end
  // field 9 takes.
  EXPECT_EQ(record.Values[9], 1);
  EXPECT_EQ(record.Values[10], 0);
  EXPECT_EQ(record.Values[16], 1);
}

TEST(EncodeBeacon, ThermistorCurvesGiveTheNearestCount) {
  BeaconContent content;
  content.values[125] = 25.0;
  content.values[129] = 15.0;
  const BeaconOctets octets = EncodeBeacon(content);
  const TelemetryRecord record = Decoded(octets);
  // A count is two octets, low octet first, at 0-based indexes position-1 and position; field 125
  // at position 246 reads octets[245] and octets[246].
  const auto raw = [&octets](int position) {
    return octets[static_cast<std::size_t>(position - 1)] +
           256.0 * octets[static_cast<std::size_t>(position)];
  };
  for (const auto& [field, position, value] :
       {std::tuple{125, 246, 25.0}, std::tuple{129, 254, 15.0}}) {
    const double got = record.Values[static_cast<std::size_t>(field)];
    // Neither neighbouring count comes nearer.
    for (const double neighbour : {raw(position) - 1, raw(position) + 1}) {
      const double other = field == 125 ? decoding::BoardTemperature(neighbour)
                                        : decoding::BatteryTemperature(neighbour);
      EXPECT_LE(std::abs(got - value), std::abs(other - value)) << field;
    }
    EXPECT_NEAR(got, value, 0.8) << field;
  }
}

// The count that a scan of all 65536 counts finds: the lowest of the nearest.
int ScannedNearestCount(double (*curve)(double), double value) {
  // The comparison is strict, so when two counts are equally near, the first (lowest) one found is
  // kept.
  int best = 0;
  for (int raw = 1; raw < 65536; ++raw) {
    if (std::abs(curve(raw) - value) < std::abs(curve(best) - value)) best = raw;
  }
  return best;
}

TEST(EncodeBeacon, ThermistorCountIsTheLowestOfTheNearestOfAllCounts) {
  // Inside and far outside each curve's range, exactly on a tabulated value, and at the
  // extremes (the board curve is not monotonic over all counts).
  const double board_at_1000 = decoding::BoardTemperature(1000);
  // These values are exactly on the curves, so the encoder must find counts 1000 and 40000 or
  // equally near ones below them.
  const double battery_at_40000 = decoding::BatteryTemperature(40000);
  for (const double value :
       {25.0, 15.0, -300.0, 1e12, -1e12, 91.394, board_at_1000, battery_at_40000, 0.0, 1e300}) {
    BeaconContent content;
    content.values[125] = value;
    content.values[129] = value;
    const BeaconOctets octets = EncodeBeacon(content);
    EXPECT_EQ(octets[245] + 256 * octets[246],
              ScannedNearestCount(decoding::BoardTemperature, value))
        << value;
    EXPECT_EQ(octets[253] + 256 * octets[254],
              ScannedNearestCount(decoding::BatteryTemperature, value))
        << value;
  }
}

TEST(SimulatedBeacon, RepeatsForTheSameSeedAndNeedsEscapes) {
  const BeaconOctets a = EncodeBeacon(SimulatedBeacon(3, 10));
  EXPECT_EQ(a, EncodeBeacon(SimulatedBeacon(3, 10)));
  EXPECT_NE(a, EncodeBeacon(SimulatedBeacon(4, 10)));
  EXPECT_NE(a, EncodeBeacon(SimulatedBeacon(3, 11)));
  for (int index = 0; index < 50; ++index) {
    const BeaconOctets octets = EncodeBeacon(SimulatedBeacon(3, index));
    // A KISS frame adds three octets around the data (two frame ends and a command octet), so
    // anything longer shows that at least one octet of the beacon was escaped.
    EXPECT_GT(intake::KissFrameOf(AsBytes(octets)).size(), octets.size() + 3) << index;
    EXPECT_EQ(decoding::AddressLine(ToFrameBuffer(octets)), "ORV1-1->CQ");
  }
}

}  // namespace
}  // namespace orvante::tools
