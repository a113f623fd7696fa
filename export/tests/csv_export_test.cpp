/*
 * Tests the CSV header and record lines. The fixture appends records to a FrameHistory, and the
 * tests check the text through prefixes, substrings and a separator count, so column order and
 * number format are fixed without spelling out every field.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "export/csv_export.h"

namespace orvante::exports {
namespace {

class CsvExportTest : public testing::Test {
 protected:
  decoding::TelemetryRecord& Append(const std::string& rx) {
    decoding::TelemetryRecord* record = history.AppendRecord();
    record->RxTimestamp = rx;
    return *record;
  }

  decoding::FrameHistory history;
};

TEST_F(CsvExportTest, HeaderHoldsEveryCaptionWithTheEmptyField44) {
  const std::string& header = CsvHeaderLine();
  EXPECT_TRUE(header.starts_with("time;Seconds;Subsecond;Cmd rx count;")) << header;
  EXPECT_NE(header.find(";UHF Temperature;;UHF Config;"), std::string::npos);
  EXPECT_NE(header.find(";pad1;pad2;pad3;"), std::string::npos);
  EXPECT_TRUE(header.ends_with(";\r\n"));
  // Every column, time included, ends in a semicolon, so this count is the number of columns.
  EXPECT_EQ(std::count(header.begin(), header.end(), ';'), 138);
}

TEST_F(CsvExportTest, RecordLineWritesValuesAsGeneralNumberText) {
  decoding::TelemetryRecord& record = Append("2022-02-17 21:56:40");
  record.Values[0] = 1234567;
  record.Values[10] = 1;        // a state field: its number, not ON
  record.Values[40] = 23.4375;  // shown with two decimals in the grid, not here
  record.Values[41] = -0.0078125;
  record.Values[52] = 0.00001;
  record.Values[134] = 1.5e20;
  std::string line;
  AppendCsvRecordLine(line, record);
  // Values[0] comes right after the time, then indices 1 to 9 as nine zeros, then index 10 as 1.
  EXPECT_TRUE(line.starts_with("2022-02-17 21:56:40;1234567;0;0;0;0;0;0;0;0;0;1;0;")) << line;
  EXPECT_NE(line.find(";23.4375;-0.0078125;0;"), std::string::npos) << line;
  // A small value switches to exponent form, so 0.00001 is written as 1E-05.
  EXPECT_NE(line.find(";1E-05;"), std::string::npos) << line;
  // Two zero columns follow Values[134], so the last value written is index 136.
  EXPECT_NE(line.find(";1.5E+20;0;0;\r\n"), std::string::npos) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), ';'), 138);
  EXPECT_TRUE(line.ends_with(";\r\n"));
}

}  // namespace
}  // namespace orvante::exports
