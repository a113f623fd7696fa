/*
 * Tests two stamp functions. NormaliseStamp brings each accepted receive-time form to one form
 * with milliseconds, and gives an empty string for anything else. ParseTimeBound turns a typed
 * date, with an optional time after a space or T, into that same form with the missing parts zero,
 * or gives nullopt. Each failing case prints its input.
 */
#include "archive/stamp.h"

#include <gtest/gtest.h>

namespace orvante::archive {
namespace {

TEST(NormaliseStamp, KeepsOneFormOfEveryRoadsTime) {
  const struct {
    const char* given;
    const char* kept;
  } cases[] = {
      {"2022-02-18 10:11:12.345", "2022-02-18 10:11:12.345"},      // live
      {"2022-02-18 10:11:12.345 UTC", "2022-02-18 10:11:12.345"},  // capture file
      {"2022-02-18 10:11:12", "2022-02-18 10:11:12.000"},          // SatNOGS export
      {"2024-02-29 23:59:59.999", "2024-02-29 23:59:59.999"},
      {"", ""},
      {"2023-02-29 10:11:12.345", ""},  // no such day
      {"2022-02-18 24:00:00.000", ""},
      {"2022-02-18T10:11:12.345", ""},
      {"2022-02-18 10:11:12.345 CET", ""},
      {"2022-02-18 10:11:1x", ""},
      {"garbage", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NormaliseStamp(c.given), c.kept) << c.given;
}

TEST(ParseTimeBound, FillsTheMissingPartsWithZero) {
  const struct {
    const char* typed;
    const char* bound;
  } cases[] = {
      {"2022-02-18", "2022-02-18 00:00:00.000"},
      {"2022-02-18 10:11", "2022-02-18 10:11:00.000"},
      {"2022-02-18T10:11:12", "2022-02-18 10:11:12.000"},
      {"2022-02-18 10:11:12.345", "2022-02-18 10:11:12.345"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseTimeBound(c.typed), c.bound) << c.typed;
  // A one-digit month, a day past the month's end, an hour without minutes, hour 25, a wrong
  // separator and day-first order are all refused.
  for (const char* wrong : {"", "2022-2-18", "2022-02-30", "2022-02-18 10", "2022-02-18 25:00",
                            "2022-02-18x10:11", "18.02.2022"}) {
    EXPECT_EQ(ParseTimeBound(wrong), std::nullopt) << wrong;
  }
}

}  // namespace
}  // namespace orvante::archive
