#include "tools/orvante-decode/beacon_csv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "decoding/beacon_decoder.h"
#include "decoding/beacon_layout.h"
#include "export/csv_export.h"

namespace orvante::tools {
namespace {

using namespace decoding::beacon_layout;

// The line the program's own decoder and CSV export give for the frame.
std::string ExportedLine(const decoding::FrameBuffer& frame) {
  decoding::TelemetryRecord record;
  decoding::DecodeValues(frame, record);
  record.RxTimestamp = "2022-02-18 10:11:12";
  std::string line;
  exports::AppendCsvRecordLine(line, record);
  return line;
}

std::string WrittenLine(const decoding::FrameBuffer& frame) {
  std::string line(BeaconCsvLineMax(19), '\0');
  line.resize(static_cast<std::size_t>(
      WriteBeaconCsvLine(line.data(), "2022-02-18 10:11:12", frame) - line.data()));
  return line;
}

// Stores the whole number value at the field's octets, little-endian.
void StoreField(decoding::FrameBuffer& frame, const FieldLayout& layout, std::uint32_t value) {
  for (int k = 0; k < Width(layout.reader); ++k)
    frame.Store(layout.position + k, static_cast<std::uint8_t>(value >> (8 * k)));
}

// Every field read with one or two octets takes each of its raw values once (the line
// writer's shortcuts for those fields hold for exactly those values); the wider fields
// take random ones.
TEST(BeaconCsvTest, EveryRawValueOfTheNarrowFieldsGivesTheExportedText) {
  std::mt19937 random(5);
  decoding::FrameBuffer frame;
  for (std::uint32_t value = 0; value < 65536; ++value) {
    for (const FieldLayout& layout : kBeaconLayout) {
      if (!OwnsOctets(layout)) continue;
      const bool narrow = Width(layout.reader) <= 2;
      // One-octet fields each go through their 256 values at their own offset.
      StoreField(frame, layout,
                 !narrow                     ? static_cast<std::uint32_t>(random())
                 : Width(layout.reader) == 1 ? value + static_cast<std::uint32_t>(layout.position)
                                             : value);
    }
    ASSERT_EQ(WrittenLine(frame), ExportedLine(frame)) << "raw value " << value;
  }
}

// The wide fields at their edges: extreme whole numbers, and single-precision numbers of
// every kind.
TEST(BeaconCsvTest, WideFieldsAtTheirEdgesGiveTheExportedText) {
  const std::uint32_t edges[] = {0,          1,          0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                                 0x7F800000, 0xFF800000, 0x7FC00000, 0x00000001, 0x807FFFFF,
                                 0x7F7FFFFF, 0x3DCCCCCD, 0x38D1B717, 0x5A0E1BCA, 0xB3D6BF95};
  for (const std::uint32_t edge : edges) {
    decoding::FrameBuffer frame;
    for (const FieldLayout& layout : kBeaconLayout) {
      if (OwnsOctets(layout) && Width(layout.reader) == 4) StoreField(frame, layout, edge);
    }
    EXPECT_EQ(WrittenLine(frame), ExportedLine(frame)) << std::hex << edge;
  }
}

}  // namespace
}  // namespace orvante::tools
