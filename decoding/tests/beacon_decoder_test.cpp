/*
 * Checks the beacon decoder against hand-built frames. It covers the AX.25 address line, single
 * fields decoded from known octets, the order of rounding steps, NaN and infinity pass-through,
 * the on-board timestamp, the placeholder fields, and how records fill and reset the history. It
 * also checks that decoding one field matches decoding the whole record, and that the thermistor
 * lookup tables agree with the computed curves. Frame builds each input from runs of octets over a
 * zeroed beacon, and Decode returns the first record of a fresh history.
 */
#include "decoding/beacon_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "decoding/beacon_layout.h"
#include "tests/support/hex.h"

namespace orvante::decoding {
namespace {

using test_support::OctetsOfHex;

struct Octets {
  int position;
  std::vector<std::uint8_t> octets;
};

// Zeroes positions 1 to BeaconLength first, so every octet not named in runs reads as 0.
FrameBuffer Frame(std::initializer_list<Octets> runs) {
  FrameBuffer frame;
  for (int p = 1; p <= BeaconLength; ++p)
    frame.Store(p, 0);
  for (const auto& run : runs)
    frame.StoreRun(run.octets, run.position);
  return frame;
}

TelemetryRecord Decode(const FrameBuffer& frame) {
  FrameHistory history;
  DecodeBeacon(frame, "stamp", history);
  return history.RecordAt(1);
}

TEST(AddressLine, Ax25CallsignsAndSsids) {
  const struct {
    std::vector<std::uint8_t> address;  // positions 1 to 14
    const char* line;
  } cases[] = {
      {{0x86, 0xA2, 0x40, 0x40, 0x40, 0x40, 0x60, 0x9C, 0x60, 0x86, 0x82, 0x98, 0x98, 0x6F},
       "N0CALL-7->CQ"},
      // SSID octet 0xE1 gives 0, 0xFE gives 15
      {{0x86, 0xA2, 0x40, 0x40, 0x40, 0x40, 0xE1, 0x9C, 0x60, 0x86, 0x82, 0x98, 0x98, 0xFE},
       "N0CALL-15->CQ"},
      // odd octets round half to even: 0x83 and 0x85 both give 'B' (66); leading blanks go
      {{0x40, 0x83, 0x85, 0x40, 0x40, 0x40, 0x00, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x00},
       "->BB"},
  };
  // Positions 1 to 7 hold the destination call and SSID and 8 to 14 the source, and the line puts
  // the source first; an SSID of 0 adds no suffix.
  for (const auto& c : cases) {
    EXPECT_EQ(AddressLine(Frame({{1, c.address}})), c.line);
  }
  // 0xFF gives code 128; zero octets give NULs, which are not trimmed
  const std::string line = AddressLine(Frame({{1, {0xFF, 0x00, 0x40, 0x40, 0x40, 0x40}}}));
  // Positions 8 to 13 are zero and give the six NULs; the destination keeps 0x80 and a NUL once
  // its four trailing blanks are dropped.
  EXPECT_EQ(line, std::string(6, '\0') + std::string("->\x80\0", 4));
}

TEST(DecodeBeacon, FieldsFromTheirOctets) {
  const struct {
    int position;
    const char* octets;  // hexadecimal
    std::vector<std::pair<FieldIndex, double>> values;
  } cases[] = {
      {35, "A5", {{8, 165}, {9, 1}, {10, 0}, {11, 1}, {12, 0}, {13, 0}, {14, 1}, {15, 0}, {16, 1}}},
      {100, "E3", {{45, 227}, {46, 1}, {47, 3}, {48, 0}, {49, 0}, {50, 0}, {51, 3}}},
      {119, "0D", {{61, 13}, {66, 1}, {67, 5}}},
      {186, "0064", {{95, 99}}},  // 25600 * 0.003906 = 99.9936
      {107, "0000", {{55, -50}}},
      {93, "80FF", {{40, -128 * 0.007813}}},
      {99, "F6", {{43, -10}}},
      {120, "F6", {{68, -10 * 0.8}}},
      {101, "1027", {{52, 10000 * 4e-5 * 1000}}},
      {216, "10271027", {{110, 10000 * 0.00125 * 1000}, {111, 10000 * 0.00125}}},
      {246, "0000", {{125, 91.394}}},
      {254, "0000", {{129, -259.74}}},
      {264, "0000803F", {{134, 1.0}}},
      {141, "FFFFFFFF", {{79, -1}}},
      {272, "03", {{136, 3}}},
  };
  // Each frame is zero apart from its one run, so only the listed fields are checked.
  for (const auto& c : cases) {
    const TelemetryRecord record = Decode(Frame({{c.position, OctetsOfHex(c.octets)}}));
    for (const auto& [field, value] : c.values) {
      EXPECT_EQ(record.Values[static_cast<std::size_t>(field)], value)
          << "field " << field << " from position " << c.position;
    }
  }
}

TEST(DecodeBeacon, ValuesKeepTheOrderOfOperations) {
  // 0.073242 * raw - 50 with an unfused multiply and add
  const TelemetryRecord record = Decode(Frame({{107, {0x39, 0x05}}}));
  // volatile makes the product a rounded double before -50 is added, so the expectation carries
  // two separate roundings.
  const volatile double product = 1337 * 0.073242;
  EXPECT_EQ(record.Values[55], product + -50);
  EXPECT_EQ(Decode(Frame({{93, {0x80, 0xFF}}})).Values[40], -1.000064);
}

TEST(DecodeBeacon, NotANumberAndInfinitiesAreStoredAsTheyAre) {
  // Read as little-endian floats, 0000C07F is a quiet NaN and 0000807F is positive infinity.
  const TelemetryRecord record =
      Decode(Frame({{264, {0x00, 0x00, 0xC0, 0x7F, 0x00, 0x00, 0x80, 0x7F}}}));
  EXPECT_TRUE(std::isnan(record.Values[134]));
  EXPECT_EQ(record.Values[135], INFINITY);
}

TEST(DecodeBeacon, OnBoardTimeFromOctets165To168) {
  // An all-zero time decodes to 1970-01-01 00:00:00 and is therefore shown as the date alone.
  EXPECT_EQ(Decode(Frame({})).ObcTimestamp, "1970-01-01");
  // 1644833730 = 0x620A2BC2
  const TelemetryRecord record = Decode(Frame({{165, {0xC2, 0x2B, 0x0A, 0x62}}}));
  EXPECT_EQ(record.ObcTimestamp, "2022-02-14 10:15:30");
  EXPECT_EQ(record.Values[85], 1644833730);
  EXPECT_EQ(record.RxTimestamp, "stamp");
}

TEST(DecodeBeacon, PlaceholderFieldsStayZero) {
  // Every octet set to 0xFF still leaves the four unwritten fields at 0.
  FrameBuffer frame;
  for (int p = 1; p <= BeaconLength; ++p)
    frame.Store(p, 0xFF);
  const TelemetryRecord record = Decode(frame);
  for (const FieldIndex field : {44, 82, 83, 84}) {
    EXPECT_EQ(record.Values[static_cast<std::size_t>(field)], 0) << field;
  }
}

TEST(DecodeBeacon, AppendsInOrderUntilTheHistoryIsFull) {
  FrameHistory history;
  EXPECT_FALSE(history.EverFilled());
  EXPECT_EQ(history.SlotAt(7).Values[2], 0) << "a slot never written holds zeros";
  FrameBuffer frame;
  for (int i = 1; i <= FrameHistory::HistoryCapacity; ++i) {
    // The cast wraps, so the 1000th frame stores 232, which is what 1000 % 256 checks below.
    frame.Store(29, static_cast<std::uint8_t>(i));
    const DecodeResult result = DecodeBeacon(frame, "t", history);
    ASSERT_TRUE(result.stored);
    ASSERT_EQ(result.count, i);
  }
  frame.Store(29, 0);
  // A full history rejects the frame and keeps its count.
  const DecodeResult extra = DecodeBeacon(frame, "late", history);
  EXPECT_FALSE(extra.stored);
  EXPECT_EQ(extra.count, 1000);
  EXPECT_EQ(history.RecordAt(1000).Values[2], 1000 % 256);
  EXPECT_EQ(history.RecordAt(1000).RxTimestamp, "t");

  // A reset reuses the slots from position 1; older slots keep their content.
  history.ResetHistory();
  EXPECT_EQ(history.Count(), 0);
  for (int i = 0; i < 3; ++i)
    DecodeBeacon(frame, "new", history);
  EXPECT_EQ(history.Count(), 3);
  // RecordAt(3) is the third new record, decoded with octet 29 set to 0, while slot 4 still holds
  // the fourth record from before the reset.
  EXPECT_EQ(history.RecordAt(3).Values[2], 0);
  EXPECT_EQ(history.SlotAt(4).Values[2], 4);
  EXPECT_TRUE(history.EverFilled());
}

TEST(DecodeValue, EachFieldAsTheWholeDecodeGivesIt) {
  FrameBuffer frame;
  std::uint32_t state = 12345;
  for (int round = 0; round < 200; ++round) {
    for (int p = 1; p <= BeaconLength; ++p) {
      // A fixed linear congruential sequence makes the 200 frames random-looking but identical on
      // every run; each octet takes the state's top eight bits.
      state = state * 1664525u + 1013904223u;
      frame.Store(p, static_cast<std::uint8_t>(state >> 24));
    }
    TelemetryRecord record;
    DecodeValues(frame, record);
    for (FieldIndex field = 0; field < FieldCount; ++field) {
      const double value = record.Values[static_cast<std::size_t>(field)];
      const double one = DecodeValue(frame, field);
      // NaN never compares equal to itself, so NaN results are matched with isnan.
      if (std::isnan(value)) {
        EXPECT_TRUE(std::isnan(one)) << field;
      } else {
        EXPECT_EQ(one, value) << field;
      }
    }
  }
  // Fields outside 0 to FieldCount - 1 decode to 0.
  EXPECT_EQ(DecodeValue(frame, -1), 0);
  EXPECT_EQ(DecodeValue(frame, FieldCount), 0);
}

// The decoder computes the thermistor curves until it has decoded many beacons, and then
// looks them up: every count gives the same value both ways, and a beacon decodes the same
// before and after the change.
TEST(DecodeValues, TheThermistorTablesGiveWhatTheCurvesGive) {
  using namespace beacon_layout;
  // Scans kBeaconLayout for the first row with the given calibration, giving one field for each
  // curve to use as a template argument.
  constexpr auto first_with = [](Calibration calibration) {
    std::size_t i = 0;
    while (kBeaconLayout[i].calibration != calibration)
      ++i;
    return i;
  };
  constexpr FieldLayout kBoardField = kBeaconLayout[first_with(Board)];
  constexpr FieldLayout kBatteryField = kBeaconLayout[first_with(Battery)];
  const Curves computed;
  // Compared against the default-constructed Curves in computed over every 16-bit count from 0 to
  // 65535.
  const Curves tables{&BoardCurve(), &BatteryCurve()};
  int differing = 0;
  for (int raw = 0; raw < 65536; ++raw) {
    const auto count = static_cast<double>(raw);
    // Each comparison adds 1 to differing when the two paths disagree.
    differing += Calibrate<kBoardField>(count, computed) != Calibrate<kBoardField>(count, tables);
    differing +=
        Calibrate<kBatteryField>(count, computed) != Calibrate<kBatteryField>(count, tables);
  }
  EXPECT_EQ(differing, 0);

  FrameBuffer frame;
  for (int p = 1; p <= BeaconLength; ++p)
    frame.Store(p, static_cast<std::uint8_t>(p * 37 + 11));
  TelemetryRecord first;
  DecodeValues(frame, first);
  TelemetryRecord other;
  // These 40000 decodes separate first from again, so the two records fall on either side of the
  // change described above.
  for (int i = 0; i < 40000; ++i)
    DecodeValues(frame, other);
  TelemetryRecord again;
  DecodeValues(frame, again);
  // memcmp compares bit patterns, so NaNs and signed zeros must match too, which == on doubles
  // would not check.
  EXPECT_EQ(std::memcmp(first.Values.data(), again.Values.data(), sizeof first.Values), 0);
}

}  // namespace
}  // namespace orvante::decoding
