/*
 * Checks the field catalogue and the opcode name table. Captions and unit labels are checked for
 * fields 0 to FieldCount - 1, including field 44, which has a unit but an empty caption. Opcodes
 * without a name, or outside the byte range, give empty text.
 */
#include "decoding/field_catalogue.h"

#include <gtest/gtest.h>

namespace orvante::decoding {
namespace {

TEST(FieldCatalogue, CaptionsAndUnits) {
  EXPECT_EQ(FieldCaption(0), "Seconds");
  EXPECT_EQ(UnitLabel(0), "s");
  EXPECT_EQ(UnitLabel(45), "C");
  EXPECT_EQ(UnitLabel(46), "");
  EXPECT_EQ(FieldCaption(44), "");
  EXPECT_EQ(UnitLabel(44), "C");
  EXPECT_EQ(FieldCaption(82), "pad1");
  EXPECT_EQ(FieldCaption(84), "pad3");
  EXPECT_EQ(FieldCaption(136), "curr System Mode");
  EXPECT_EQ(UnitLabel(54), "mW");
  EXPECT_EQ(UnitLabel(77), "rpm");
  EXPECT_EQ(UnitLabel(133), "%");
}

TEST(FieldCatalogue, UnitGroupsCoverTheirFields) {
  int volts = 0, milliamps = 0, celsius = 0;
  for (FieldIndex field = 0; field < FieldCount; ++field) {
    volts += UnitLabel(field) == "V";
    milliamps += UnitLabel(field) == "mA";
    celsius += UnitLabel(field) == "C";
  }
  EXPECT_EQ(volts, 16);
  EXPECT_EQ(milliamps, 15);
  EXPECT_EQ(celsius, 24);
}

TEST(OpcodeNames, NamedAndUnnamedOpcodes) {
  EXPECT_EQ(OpcodeName(0), "CMD_OPCODE_NOOP");
  EXPECT_EQ(OpcodeName(177), "CMD_OPCODE_SD_READ");
  EXPECT_EQ(OpcodeName(86), "MEM_LOAD_DWORD");
  EXPECT_EQ(OpcodeName(87), "MEM_LOAD_WORD");
  EXPECT_EQ(OpcodeName(88), "MEM_LOAD_BYTE");
  EXPECT_EQ(OpcodeName(253), "CMD_OPCODE_MODE_AUTO_ENA");
  // -1 and 256 lie outside 0 to 255 and, like the unnamed codes, give empty text.
  for (const int unnamed : {3, 15, 26, 180, 209, 255, -1, 256}) {
    EXPECT_EQ(OpcodeName(unnamed), "") << unnamed;
  }
  // Counting the names over all 256 byte values pins the size of the table, so adding or dropping
  // a name fails this test.
  int named = 0;
  for (int opcode = 0; opcode < 256; ++opcode)
    named += !OpcodeName(opcode).empty();
  EXPECT_EQ(named, 103);
}

}  // namespace
}  // namespace orvante::decoding
