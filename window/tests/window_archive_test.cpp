/*
 * Tests how the main window uses an SQLite archive of frames. A fixture writes 1200 beacons into a
 * temporary archive before the window is built, and gives the window a configuration whose ARCHIVE
 * points at that file with RESTORE_HISTORY on. The tests check what start-up restores and reports,
 * drive the modal archive dialog from a zero-delay timer, and build a window by hand over a file
 * that is not a database.
 */
#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "archive/tests/archive_fixture.h"
#include "window/archive_dialog.h"
#include "window/tests/window_fixture.h"

namespace orvante::window {
namespace {

// An archive of beacons 1 to 1200 on 14 February 2022, made before the window starts.
struct FilledArchive {
  FilledArchive() {
    // The archive and writer live only in this constructor, so they are gone before the window
    // opens the same file.
    archive::Archive archive(path);
    archive::ArchiveWriter writer(archive, 1000);
    for (int n = 1; n <= 1200; ++n) {
      writer.Add(archive::Beacon(n), archive::Stamp(n), archive::Road::Batch, "day.kss");
    }
  }
  archive::ArchiveFolder folder;
  std::string path = folder / "frames.sqlite";
  std::string configuration =
      "TCP_SERVER=localhost\r\nTCP_PORT=8100\r\nARCHIVE=" + path + "\r\nRESTORE_HISTORY=YES\r\n";
};

// Base classes are built in the order listed, so FilledArchive writes the archive and sets
// configuration before WindowTest's constructor reads it.
class WindowArchive : public FilledArchive, public WindowTest {
 protected:
  WindowArchive() : WindowTest(configuration.c_str()) {}
};

TEST_F(WindowArchive, StartUpRestoresTheNewestRecords) {
  ASSERT_EQ(station().history().Count(), 1000);
  // Only the newest 1000 of 1200 are kept, so record 1 holds beacon 201 and record 1000 holds
  // beacon 1200.
  EXPECT_EQ(station().history().RecordAt(1000).RxTimestamp, archive::Stamp(1200));
  // "Follow newest frame" is on by default: the newest record is the one shown.
  EXPECT_EQ(station().browser_position(), 1000);
  // The settings line stays, with the count after it.
  const QString status = form().status_line->text();
  EXPECT_TRUE(status.startsWith(QStringLiteral("Settings read from "))) << status.toStdString();
  EXPECT_TRUE(status.endsWith(
      QStringLiteral("conf.ini; the newest 1000 records from the archive (1200 in the range)")))
      << status.toStdString();
  EXPECT_EQ(station().current_input_path(), "");
}

TEST_F(WindowArchive, OpenArchiveShowsTheCountAndLoadsTheRange) {
  QString shown;
  // trigger() below blocks in the dialog's modal loop, so this zero-delay timer is what runs
  // inside it, fills the range, reads the count and presses Load.
  QTimer::singleShot(0, [&shown] {
    auto* dialog = qobject_cast<ArchiveDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->from()->setDateTime(QDateTime(QDate(2022, 2, 14), QTime(0, 0, 10), Qt::UTC));
    dialog->to()->setDateTime(QDateTime(QDate(2022, 2, 14), QTime(0, 1, 0), Qt::UTC));
    shown = dialog->count()->text();
    dialog->load()->click();
  });
  form().open_archive->trigger();
  EXPECT_EQ(shown, QStringLiteral("50 frames in this range"));
  ASSERT_EQ(station().history().Count(), 50);
  EXPECT_EQ(station().history().RecordAt(1).RxTimestamp, archive::Stamp(10));
  EXPECT_EQ(form().status_line->text(), QStringLiteral("50 records from the archive"));
}

TEST(WindowArchiveFault, AnArchiveThatCannotBeOpenedIsToldAtStartUp) {
  archive::ArchiveFolder folder;
  const std::string notes = folder / "notes.txt";
  std::ofstream(notes) << std::string(2000, 'x');
  QTemporaryDir program;
  std::ofstream(program.filePath(QStringLiteral("conf.ini")).toStdString())
      << "ARCHIVE=" << notes << "\r\nRESTORE_HISTORY=YES\r\n";
  station::FakeFileDialog dialog;
  station::FakeMessageBox messages;
  presentation::FakeKeyState keys;
  CountingEventPump pump;
  // Built directly rather than through WindowTest so that conf.ini pointing at the 2000-byte text
  // file exists before the window starts.
  MainWindow window(program.path(), Platform{&keys, &dialog, &messages, &pump});
  EXPECT_EQ(
      window.controls().status_line->text().toStdString(),
      "Archive not in use: " + notes + ": is not an SQLite database (file is not a database)");
  EXPECT_EQ(window.station().history().Count(), 0);
}

}  // namespace
}  // namespace orvante::window
