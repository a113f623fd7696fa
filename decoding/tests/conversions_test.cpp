/*
 * Checks the numeric helpers of the decoding library. RoundHalfEven rounds a double to an integer
 * type, sending ties to the even number, and fails on overflow, NaN or infinity. The board and
 * battery temperature polynomials are checked at their constant terms. Epoch seconds are turned
 * into date and time text, and a failed conversion gives empty text.
 */
#include "decoding/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace orvante::decoding {
namespace {

TEST(RoundHalfEven, TiesGoToTheEvenNumber) {
  const struct {
    double in;
    int out;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {63.5, 64}, {-2.5, -2}, {-0.4, 0}, {2.6, 3}};
  for (const auto& c : cases)
    EXPECT_EQ(RoundHalfEven<int>(c.in), c.out) << c.in;
}

TEST(RoundHalfEven, OverflowIsAnErrorTheCallerSees) {
  EXPECT_EQ(RoundHalfEven<std::uint8_t>(255.4), 255);
  EXPECT_FALSE(RoundHalfEven<std::uint8_t>(255.5));
  EXPECT_FALSE(RoundHalfEven<std::uint8_t>(-0.6));
  EXPECT_FALSE(RoundHalfEven<std::int16_t>(32767.5));
  EXPECT_EQ(RoundHalfEven<std::int16_t>(-32768.0), -32768);
  EXPECT_FALSE(RoundHalfEven<int>(3e9));
  EXPECT_FALSE(RoundHalfEven<int>(NAN));
  EXPECT_FALSE(RoundHalfEven<int>(INFINITY));
}

TEST(TemperatureCurves, StartAtTheirConstantTerms) {
  EXPECT_EQ(BoardTemperature(0), 91.394);
  EXPECT_EQ(BatteryTemperature(0), -259.74);
  EXPECT_EQ(BoardTemperature(1000),
            91.394 - 0.0894932 * 1000 + 3.55e-5 * 1e6 - 6.26e-9 * 1e9 + 1.89e-13 * 1e12);
}

// Midnight gives only the date in the short text, as 0 and 951782400 show, while FullDateTimeText
// keeps the time.
TEST(EpochSeconds, ConvertsToDateTimeText) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "1970-01-01"},
      {1644833730, "2022-02-14 10:15:30"},
      {4294967295.0, "2106-02-07 06:28:15"},
      {951782400, "2000-02-29"},
      {1644833730.5, "2022-02-14 10:15:30"},  // half a second rounds to even
      {1644833731.5, "2022-02-14 10:15:32"},
      {-86400, "1969-12-31"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateTimeText(EpochSecondsToDateTime(c.seconds)), c.text) << c.seconds;
  }
}

TEST(EpochSeconds, FailedConversionGivesEmptyText) {
  EXPECT_EQ(DateTimeText(EpochSecondsToDateTime(1e12)), "");  // beyond the year 9999
  EXPECT_EQ(DateTimeText(EpochSecondsToDateTime(NAN)), "");
  EXPECT_EQ(DateTimeText(std::nullopt), "");
}

TEST(DateTimeText, FullFormKeepsMidnight) {
  EXPECT_EQ(FullDateTimeText(*EpochSecondsToDateTime(1645142400)), "2022-02-18 00:00:00");
}

}  // namespace
}  // namespace orvante::decoding
