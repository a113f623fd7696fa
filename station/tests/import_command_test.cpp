/*
 * Tests the import command's file choice. One group of tests checks the text of the name buffer,
 * which holds a single full path or a folder followed by NUL-separated names, and its reading back
 * into paths. The other group runs Station::ChooseImportFiles against a fake dialog and message
 * box. It checks which dialog outcomes clear the station's history, dump and cells, which keep the
 * earlier file list, and which are refused.
 */
#include "station/import_command.h"

#include <gtest/gtest.h>

#include "presentation/quiet_view.h"
#include "presentation/tests/recording_view.h"
#include "station/tests/fake_platform.h"
#include "station/tests/station_test_access.h"

namespace orvante::station {
namespace {

using presentation::FakeKeyState;
using presentation::RecordingView;

TEST(NameBuffer, OneFileIsAFullPathSeveralAreFolderAndNames) {
  EXPECT_EQ(NameBufferText({"/data/a.kss"}), "/data/a.kss");
  using namespace std::string_literals;
  // With several files the folder comes first and each name follows a NUL; there is no NUL at the
  // end.
  EXPECT_EQ(NameBufferText({"/data/a.kss", "/data/b.kss"}), "/data\0a.kss\0b.kss"s);
  // With the root as folder the folder text is "/" itself, and reading it back gives "/a.kss", not
  // "//a.kss".
  EXPECT_EQ(NameBufferText({"/a.kss", "/b.kss"}), "/\0a.kss\0b.kss"s);

  EXPECT_EQ(PathsFromNameBuffer("/data/a.kss"), std::vector<std::string>{"/data/a.kss"});
  EXPECT_EQ(PathsFromNameBuffer("/data\0a.kss\0b.kss"s),
            (std::vector<std::string>{"/data/a.kss", "/data/b.kss"}));
  EXPECT_EQ(PathsFromNameBuffer("/\0a.kss\0b.kss"s),
            (std::vector<std::string>{"/a.kss", "/b.kss"}));
}

class ChooseImportFilesTest : public testing::Test {
 protected:
  // One decoded record, a dump line, filled cells and an earlier file list give the tests
  // something to see cleared or kept.
  ChooseImportFilesTest() {
    Buffer(station_).Store(1, 0x82);
    station_.DecodeCurrentFrame();
    station_.ShowRecord(1);
    view_.AppendDump("old line\r\n");
    SetChosenFiles(station_, {"/old/x.kss"});
  }

  bool Choose() { return station_.ChooseImportFiles(dialog_, messages_, kKissFilter); }

  RecordingView view_;
  FakeKeyState keys_;
  presentation::NoTurns pump_;
  intake::FakeClock clock_;
  Station station_{view_, keys_, pump_, clock_};
  FakeFileDialog dialog_;
  FakeMessageBox messages_;
};

TEST_F(ChooseImportFilesTest, ClearsEverythingOnceFilesAreChosenAndSortsThem) {
  // The 14th comes first after the sort although the dialog gave it second.
  dialog_.Choose({"/d/2022-02-15_orvante.kss", "/d/2022-02-14_Orvante.kss"});
  EXPECT_TRUE(Choose());
  EXPECT_EQ(station_.history().Count(), 0);
  EXPECT_TRUE(view_.dump.empty());
  for (const std::string& cell : view_.cells)
    EXPECT_EQ(cell, "");
  // Captions stay; only the cells are emptied.
  EXPECT_EQ(view_.captions[52], "SBand PA Curr");
  EXPECT_EQ(dialog_.filters, std::vector<std::string>{std::string(kKissFilter)});
  EXPECT_EQ(station_.chosen_files(),
            (std::vector<std::string>{"/d/2022-02-14_Orvante.kss", "/d/2022-02-15_orvante.kss"}));
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(ChooseImportFilesTest, CancelKeepsTheOldListToReadAgain) {
  // A cancel with an earlier list returns true and clears the history, so the old list is read
  // again.
  dialog_.Cancel();
  EXPECT_TRUE(Choose());
  EXPECT_EQ(station_.chosen_files(), std::vector<std::string>{"/old/x.kss"});
  EXPECT_EQ(station_.history().Count(), 0);
}

TEST_F(ChooseImportFilesTest, FailedDialogReadsNothing) {
  // A failed dialog returns false and touches nothing: the record from the fixture is still there.
  dialog_.answer = {FileDialog::Outcome::Failed, {}};
  EXPECT_FALSE(Choose());
  EXPECT_EQ(station_.chosen_files(), std::vector<std::string>{"/old/x.kss"});
  EXPECT_EQ(station_.history().Count(), 1);
}

TEST_F(ChooseImportFilesTest, ACancelWithNothingToReadAgainChangesNothing) {
  SetChosenFiles(station_, {});
  const std::string cell = view_.cells[1];
  ASSERT_FALSE(cell.empty());
  // An empty choice is handled like a cancel with nothing to read again.
  for (const auto& answer : {FileDialog::Choice{FileDialog::Outcome::Cancelled, {}},
                             FileDialog::Choice{FileDialog::Outcome::Chosen, {}}}) {
    dialog_.answer = answer;
    EXPECT_FALSE(Choose());
    EXPECT_EQ(station_.history().Count(), 1);
    EXPECT_EQ(view_.dump, "old line\r\n");
    EXPECT_EQ(view_.cells[1], cell);
  }
}

TEST_F(ChooseImportFilesTest, NamesOverTheBufferAreRefusedWithAMessage) {
  // Folder "/d" (2 characters), then a NUL and a name per file; the last name fills up to
  // `total` characters.
  const auto files = [](std::size_t total) {
    std::vector<std::string> paths;
    // The folder "/d" counts 2 characters; each numbered name is 19 characters plus its NUL, which
    // is 20.
    std::size_t size = 2;
    for (int i = 0; size + 40 < total; ++i, size += 20) {
      paths.push_back("/d/" + std::to_string(100000 + i) + "_orvante1.kss");
    }
    // For 2048, 101 numbered names bring the size to 2022; the last name is "/d/" plus 21 'z' and
    // ".kss", and 26 characters with its NUL reach exactly 2048.
    paths.push_back("/d/" + std::string(total - size - 5, 'z') + ".kss");
    return paths;
  };
  ASSERT_EQ(NameBufferText(files(2048)).size(), 2048u);
  dialog_.Choose(files(2048));
  EXPECT_TRUE(Choose());
  EXPECT_EQ(station_.chosen_files().size(), files(2048).size());
  EXPECT_TRUE(messages_.shown.empty());

  dialog_.Choose(files(2049));
  // 2049 characters is one over the limit. The refusal keeps the list from the accepted choice,
  // and the history that choice cleared stays empty.
  EXPECT_FALSE(Choose());
  EXPECT_EQ(messages_.shown, std::vector<std::string>{"Es wurden zu viele Dateien ausgewählt!"});
  EXPECT_EQ(station_.chosen_files().size(), files(2048).size());
  EXPECT_EQ(station_.history().Count(), 0);

  // A single file's buffer is its whole path, here 2049 characters, so it is refused too.
  dialog_.Choose({"/" + std::string(2048, 'p')});
  EXPECT_FALSE(Choose());
  EXPECT_EQ(messages_.shown.size(), 2u);
}

}  // namespace
}  // namespace orvante::station
