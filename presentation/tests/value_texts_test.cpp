/*
 * Tests ValueText's display rules. The case table checks state names, opcode names and number text
 * for chosen fields. It includes values such as 0.5 and -1 that count as non-zero for the two-name
 * fields, values missing from a state table, and NaN. The last test ties the number of two-decimal
 * fields to the rule table.
 */
#include "presentation/value_texts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvante::presentation {
namespace {

TEST(ValueText, StateAndOpcodeNames) {
  // 110 and 111 show the rule split: 12.5 is "12.50" under the two-decimal rule and "12.5" as
  // general text. Fields 67 values 0 and 1 both read "UNDEF" because the table has both entries.
  const struct {
    decoding::FieldIndex field;
    double value;
    const char* text;
  } cases[] = {
      {5, 0, "CMD_OPCODE_NOOP"},
      {6, 177, "CMD_OPCODE_SD_READ"},
      {6, 3, ""},
      {7, 0, "SUCCESS"},
      {7, 7, "RANGE"},
      {9, 0, "SUN"},
      {9, 1, "ECL"},
      {9, -1, "ECL"},
      {10, 0, "OFF"},
      {16, 0.5, "ON"},
      {31, 1, "ON"},
      {32, 0, "DEAD"},
      {38, 1, "ALIVE"},
      {46, 1, "ON"},
      {47, 2, "T"},
      {51, 2, "D"},
      {65, 0, "SUN"},
      {65, 1, "FINE"},
      {66, 0, "NO"},
      {66, 1, "YES"},
      {67, 0, "UNDEF"},
      {67, 1, "UNDEF"},
      {67, 2, "SEARCH:INIT"},
      {67, 7, "NOT_ACTIVE"},
      {136, 0, "PHOENIX"},
      {136, 3, "SCIC"},
      {111, 12.5, "12.50"},
      {110, 12.5, "12.5"},
      {40, -1.000064, "-1.00"},
      {44, 0, "0"},
      {134, NAN, "NaN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValueText(c.field, c.value), c.text) << "field " << c.field << " value " << c.value;
  }
}

// A value that names no state shows its number, never another record's state.
TEST(ValueText, UnnamedStatesShowTheirNumber) {
  EXPECT_EQ(ValueText(7, 8), "8");
  EXPECT_EQ(ValueText(7, 255), "255");
  EXPECT_EQ(ValueText(47, 3), "3");
  EXPECT_EQ(ValueText(51, 3), "3");
  EXPECT_EQ(ValueText(136, 4), "4");
}

TEST(ValueText, RuleCountsMatchTheFieldGroups) {
  int two_decimal = 0;
  for (decoding::FieldIndex field = 0; field < decoding::FieldCount; ++field) {
    // A bool adds 0 or 1. Only a two-decimal field turns zero into "0.00" (general text gives "0",
    // as field 44 shows), so the total must equal the 37 TwoDecimal rows.
    two_decimal += ValueText(field, 0) == "0.00";
  }
  EXPECT_EQ(two_decimal, 37);
}

}  // namespace
}  // namespace orvante::presentation
