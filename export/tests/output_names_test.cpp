#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "export/output_names.h"
#include "tests/support/temp_folder.h"

namespace orvante::exports {
namespace {

using test_support::TempFolder;
using test_support::WriteFile;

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

// An export never replaces a file the last import read: a capture file named "pass.tlm",
// a picture "pass.png" imported from the snapshot folder, a KISS file named "pass.csv".
TEST(OutputNamesTest, AFileOfTheLastImportGetsANameBesideIt) {
  const std::vector<std::string> imported = {"/d/pass.csv", "/d/pass.png", "/d/pass.tlm",
                                             "/d/x_report.tlm", "/d/x.tlm"};
  const OutputName report = ReportOutputName("/d/pass.tlm", imported);
  EXPECT_EQ(report.name, "/d/pass_report.tlm");
  EXPECT_EQ(report.imported_name, "/d/pass.tlm");
  EXPECT_EQ(NotOverImportText(report), ", not over the imported /d/pass.tlm");
  // The other name is taken too: the suffix once more.
  EXPECT_EQ(ReportOutputName("/d/x.kss", imported).name, "/d/x_report_report.tlm");
  const OutputName snapshot = SnapshotOutputName("/d/", "/d/pass.png", imported);
  EXPECT_EQ(snapshot.name, "/d/pass_snapshot.png");
  EXPECT_EQ(snapshot.imported_name, "/d/pass.png");
  EXPECT_EQ(CsvOutputName("/d/pass.kss", imported), "/d/pass_decoded.csv");

  // Names of no imported file are the usual ones, with nothing to say.
  const OutputName usual = ReportOutputName("/d/other.kss", imported);
  EXPECT_EQ(usual.name, "/d/other.tlm");
  EXPECT_EQ(NotOverImportText(usual), "");
  EXPECT_EQ(SnapshotOutputName("/pics/", "/d/pass.png", imported).name, "/pics/pass.png");
  EXPECT_EQ(CsvOutputName("/d/other.kss", imported), "/d/other.csv");
}

TEST(OutputNamesTest, AnImportedFileIsKnownAlsoByAnotherPath) {
  TempFolder folder;
  WriteFile(folder / "pass.png", "picture");
  std::filesystem::create_symlink(folder.path(), folder / "same");
  const std::vector<std::string> imported = {folder / "pass.png"};
  EXPECT_EQ(SnapshotOutputName(folder / "same/", "pass.kss", imported).name,
            folder / "same/pass_snapshot.png");
}

}  // namespace
}  // namespace orvante::exports
