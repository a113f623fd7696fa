#include <gtest/gtest.h>

#include "export/output_names.h"

namespace orvante::exports {
namespace {

struct NameCase {
  const char* input;
  const char* csv;
  const char* report;
};

TEST(OutputNamesTest, ReplaceTheExtensionOfTheFileNameOnly) {
  const NameCase cases[] = {
      {"/sat/2022-02-14_orvante.kss", "/sat/2022-02-14_orvante.csv", "/sat/2022-02-14_orvante.tlm"},
      // A dot in a folder name stays; the last dot of the file name is the cut.
      {"/sat.data/x.kss", "/sat.data/x.csv", "/sat.data/x.tlm"},
      {"/sat.data/pass.2022.kss", "/sat.data/pass.2022.csv", "/sat.data/pass.2022.tlm"},
      // No extension: appended.
      {"/sat.data/capture", "/sat.data/capture.csv", "/sat.data/capture.tlm"},
      {"capture", "capture.csv", "capture.tlm"},
      {"orvante.tlm", "orvante.csv", "orvante.tlm"},
      {"kv4_screenshot.bmp", "kv4_screenshot.csv", "kv4_screenshot.tlm"},
      // The CSV export never replaces its input.
      {"/dl/pass.csv", "/dl/pass_decoded.csv", "/dl/pass.tlm"},
      {"pass.csv", "pass_decoded.csv", "pass.tlm"},
      {"/dl/PASS.CSV", "/dl/PASS.csv", "/dl/PASS.tlm"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(CsvOutputName(c.input), c.csv) << c.input;
    EXPECT_EQ(ReportOutputName(c.input), c.report) << c.input;
  }
}

TEST(OutputNamesTest, SnapshotNameIsImageFolderAndBaseName) {
  EXPECT_EQ(SnapshotOutputName("/pics/", "/sat/2022-02-14_orvante.kss"),
            "/pics/2022-02-14_orvante.png");
  EXPECT_EQ(SnapshotOutputName("/pics/", "/dl/pass.csv"), "/pics/pass.png");
  // Folder names holding "csv", "kss" or dots are not touched.
  EXPECT_EQ(SnapshotOutputName("/csv.kss/", "/kss.d/csvfile.kss"), "/csv.kss/csvfile.png");
  EXPECT_EQ(SnapshotOutputName("", "capture"), "capture.png");
}

}  // namespace
}  // namespace orvante::exports
