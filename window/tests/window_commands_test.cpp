/*
 * Tests the main window's menu commands and side windows: the non-modal Info window, the
 * spacecraft picture, KISS and SatNOGS imports, CSV and report exports next to the input file, the
 * bound on the dump's lines, the station window's counters, the remembered "follow newest" choice
 * and how conf.ini problems are reported. Each import first sets what the fake file dialog returns
 * with Choose or Cancel, then triggers the menu action. The fake message box and event pump record
 * what the window showed and how often it turned the event loop.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <fstream>

#include "presentation/qt/chart_view.h"

#include "station/import_command.h"
#include "window/station_window.h"
#include "window/tests/window_fixture.h"

namespace orvante::window {
namespace {

using WindowCommands = WindowTest;

TEST_F(WindowCommands, InfoTwiceOpensOneWindowAndANewOneAfterClosing) {
  window_->show();
  form().about->trigger();
  AboutWindow* first = window_->about_window();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  // No parent makes Info a top-level window of its own, and it is not modal, so the main window
  // stays usable.
  EXPECT_EQ(first->parent(), nullptr);
  EXPECT_FALSE(first->isModal());

  form().about->trigger();
  EXPECT_EQ(window_->about_window(), first);
  const QWidgetList windows = QApplication::topLevelWidgets();
  // Exactly one visible top-level widget named "Info" after two triggers.
  EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                          [](const QWidget* w) {
                            return w->objectName() == QStringLiteral("Info") && w->isVisible();
                          }),
            1);
  const auto* version = first->findChild<QLabel*>(QStringLiteral("Label2"));
  EXPECT_EQ(version->text(), QStringLiteral("Version 0.1    (14 Feb 2022)"));
  EXPECT_EQ(first->windowTitle(), QStringLiteral("Info"));
  // The team heading is followed by who the team is.
  const auto* heading = first->findChild<QLabel*>(QStringLiteral("TeamHeading"));
  const auto* team = first->findChild<QLabel*>(QStringLiteral("Team"));
  ASSERT_NE(heading, nullptr);
  ASSERT_NE(team, nullptr);
  EXPECT_EQ(heading->text(), QStringLiteral("Team:"));
  EXPECT_FALSE(team->text().isEmpty());
  EXPECT_EQ(team->y(), heading->y());
  // The team label is on the heading's row and starts at or right of the heading's right edge.
  EXPECT_GE(team->x(), heading->geometry().right());

  first->close();
  // Closing deletes the window later; flushing the deferred deletes lets about_window() read null,
  // so the next trigger makes a new window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(window_->about_window(), nullptr);
  form().about->trigger();
  EXPECT_NE(window_->about_window(), nullptr);
}

TEST(SpacecraftPicture, IsAGreyScalePictureOfTheGivenSize) {
  const QImage picture = SpacecraftPicture();
  EXPECT_EQ(picture.size(), QSize(300, 214));
  EXPECT_TRUE(picture.isGrayscale());
  // Something is drawn: more than a handful of grey levels.
  QSet<int> levels;
  // Samples every third pixel both ways; more than 40 grey levels means a picture is drawn rather
  // than a flat fill.
  for (int y = 0; y < picture.height(); y += 3) {
    for (int x = 0; x < picture.width(); x += 3)
      levels.insert(qGray(picture.pixel(x, y)));
  }
  EXPECT_GT(levels.size(), 40);
}

TEST_F(WindowCommands, OverflowingChoiceShowsTheMessageAndReadsNothing) {
  FillHistory(3);
  window_->AppendDump("old\r\n");
  std::vector<std::string> paths;
  for (int i = 0; i < 200; ++i)
    paths.push_back("/data/capture_" + std::to_string(i) + ".kss");
  // 200 paths are more than the window takes at once.
  dialog_.Choose(paths);
  form().open_kiss_file->trigger();
  EXPECT_EQ(messages_.shown, std::vector<std::string>{"Es wurden zu viele Dateien ausgewählt!"});
  EXPECT_EQ(dialog_.filters, std::vector<std::string>{std::string(station::kKissFilter)});
  // The history filled before and the dump line appended before are both gone, the first cell is
  // empty and the pump never turned.
  EXPECT_EQ(station().history().Count(), 0);
  EXPECT_TRUE(form().dump_box->toPlainText().isEmpty());
  EXPECT_TRUE(form().value_cells[0]->text().isEmpty());
  EXPECT_EQ(pump_.turns, 0);
}

TEST(MessageText, IsUtf8) {
  // The message bytes must decode as UTF-8 into the German text with its umlaut.
  EXPECT_EQ(QString::fromUtf8(station::kTooManyFiles.data(),
                              static_cast<qsizetype>(station::kTooManyFiles.size())),
            QStringLiteral("Es wurden zu viele Dateien ausgew\u00e4hlt!"));
}

}  // namespace
}  // namespace orvante::window

namespace orvante::window {
namespace {

class WindowImport : public WindowTest {
 protected:
  std::string WriteFile(const char* name, const std::string& bytes) {
    const std::string path = folder_.filePath(QString::fromLatin1(name)).toStdString();
    // Binary mode writes the bytes unchanged, CR and LF included.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // The dump as the user sees it, with its tab open.
  QStringList DumpLines() const {
    // Index 3 is the dump tab; opening it first makes sure its box exists before it is read.
    form().tabs->setCurrentIndex(3);
    return form().dump_box->toPlainText().split(QLatin1Char('\n'));
  }
};

TEST_F(WindowImport, KissFilesAreReadInSortedOrderIntoGridDumpAndChart) {
  window_->show();
  const std::string second = WriteFile("2022-02-15_orvante.kss", CaptureBytes(31, 40));
  const std::string first = WriteFile("2022-02-14_Orvante.kss", CaptureBytes(1, 30));
  // The files are chosen out of order; chosen_files shows them sorted, the 14 February file first.
  dialog_.Choose({second, first});
  form().open_kiss_file->trigger();

  EXPECT_EQ(station().chosen_files(), (std::vector<std::string>{first, second}));
  EXPECT_EQ(station().history().Count(), 40);
  EXPECT_EQ(station().history().RecordAt(31).RxTimestamp, BeaconStamp(31) + " UTC");
  EXPECT_EQ(pump_.turns, 2);
  // The status line and current input path name the file read last.
  EXPECT_EQ(form().status_line->text().toStdString(), second);
  EXPECT_EQ(station().current_input_path(), second);
  const QStringList dump = DumpLines();
  ASSERT_EQ(dump.size(), 40);
  EXPECT_TRUE(dump[0].endsWith(QStringLiteral(" | len:  | 273"))) << dump[0].toStdString();
  // Field 0 selected, the browser at record 1 of 40, the chart over all records.
  EXPECT_EQ(station().selected_field(), 0);
  EXPECT_TRUE(form().field_buttons[0]->isChecked());
  EXPECT_EQ(form().counter_box->text(), QStringLiteral("#1 / 40"));
  EXPECT_EQ(form().chart->Settings().rows, 40);
  EXPECT_EQ(form().chart_frame->title(), QStringLiteral("Seconds (s)"));
  EXPECT_EQ(form().address_line->text(), QStringLiteral("ORV1->CQ"));
  EXPECT_FALSE(form().value_cells[1]->text().isEmpty());
}

// The dump's box is made when its tab is first opened (not through controls(), which makes
// every control at once): the lines of an import read before then are all in it, placed and
// scrolled as the layout says, and so are the ones of the next import, after a clearing.
TEST_F(WindowImport, LinesReadBeforeTheDumpIsFirstOpenedAreShownWhenItIs) {
  window_->show();
  dialog_.Choose({WriteFile("a.kss", CaptureBytes(1, 3))});
  // Called directly, not through controls(), so the dump's box is not made yet and findChild finds
  // nothing.
  window_->OnOpenKissFile();
  ASSERT_EQ(window_->findChild<QPlainTextEdit*>(QStringLiteral("Text5")), nullptr);

  window_->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->setCurrentIndex(kDumpTab);
  const auto* box = window_->findChild<QPlainTextEdit*>(QStringLiteral("Text5"));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  // The box lands where the layout places it, at (16, 64) in the central widget.
  EXPECT_EQ(box->mapTo(window_->centralWidget(), QPoint(0, 0)), QPoint(16, 64));
  EXPECT_EQ(box->horizontalScrollBar()->value(), 0);
  const auto lines = [box] { return box->toPlainText().split(QLatin1Char('\n')); };
  ASSERT_EQ(lines().size(), 3);
  for (const QString& line : lines())
    EXPECT_TRUE(line.endsWith(QStringLiteral(" | len:  | 273"))) << line.toStdString();

  dialog_.Choose({WriteFile("b.kss", CaptureBytes(11, 12))});
  window_->OnOpenKissFile();
  // The second import clears the dump, leaving its 2 lines rather than 5.
  EXPECT_EQ(lines().size(), 2);
}

TEST_F(WindowImport, CancelReadsTheSameFilesAgain) {
  const std::string path = WriteFile("a.kss", CaptureBytes(1, 5));
  dialog_.Choose({path});
  form().open_kiss_file->trigger();
  ASSERT_EQ(station().history().Count(), 5);

  dialog_.Cancel();
  form().open_kiss_file->trigger();
  EXPECT_EQ(station().chosen_files(), std::vector<std::string>{path});
  // Cancel reads the same file again instead of adding to it: still 5 records and 5 dump lines,
  // and the dialog was opened twice.
  EXPECT_EQ(station().history().Count(), 5);
  EXPECT_EQ(DumpLines().size(), 5);
  EXPECT_EQ(dialog_.filters.size(), 2u);
}

TEST_F(WindowImport, CancelAtTheFirstUseKeepsWhatIsOnScreen) {
  FillHistory(3);
  station().ShowRecord(1);
  const QString cell = form().value_cells[0]->text();
  ASSERT_FALSE(cell.isEmpty());
  dialog_.Cancel();
  form().open_server_log->trigger();
  // With no earlier choice a cancel reads nothing; the dialog offered only the SatNOGS filter.
  EXPECT_EQ(dialog_.filters, std::vector<std::string>{std::string(station::kSatnogsFilter)});
  EXPECT_EQ(station().history().Count(), 3);
  EXPECT_EQ(form().value_cells[0]->text(), cell);
  EXPECT_EQ(pump_.turns, 0);
}

TEST_F(WindowImport, SatnogsFileIsReadFromTheBottomUp) {
  std::string csv = "timestamp|frame\r\n";
  for (const int n : {1, 2, 3}) {
    // Each row is the first 19 characters of the beacon stamp, a bar, then the frame in hex.
    csv += BeaconStamp(n).substr(0, 19) + "|" + test_support::Hex(BeaconOctets(n)) + "\r\n";
  }
  dialog_.Choose({WriteFile("obs.csv", csv)});
  form().open_server_log->trigger();
  ASSERT_EQ(station().history().Count(), 3);
  // Record 1 is the file's last row, beacon 3.
  EXPECT_EQ(station().history().RecordAt(1).RxTimestamp, "2022-02-14 10:00:03");
  EXPECT_EQ(DumpLines().mid(0, 2), (QStringList{QStringLiteral("records from SatNOGS: 4"),
                                                QStringLiteral("after removing duplicates: 4")}));
  EXPECT_EQ(form().counter_box->text(), QStringLiteral("#1 / 3"));
  // No override cursor is left behind once the import ends.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WindowImport, ExportsFromTheMenuWriteBesideTheInputFile) {
  form().write_csv_file->trigger();
  // With no import yet there is no file to write beside, so only the status line changes.
  EXPECT_EQ(form().status_line->text(), QStringLiteral("no input file"));

  const std::string capture = WriteFile("2022-02-14_orvante.kss", CaptureBytes(1, 12));
  dialog_.Choose({capture});
  form().open_kiss_file->trigger();
  const std::string stem = capture.substr(0, capture.rfind('.'));

  form().write_csv_file->trigger();
  EXPECT_EQ(form().status_line->text().toStdString(), stem + ".csv has been written");
  std::ifstream csv(stem + ".csv", std::ios::binary);
  int lines = 0;
  for (std::string line; std::getline(csv, line);)
    ++lines;
  // The 12 records give 13 lines.
  EXPECT_EQ(lines, 13);

  // The report copies the grid: record 1 after the import's chart draw.
  form().write_tlm_file->trigger();
  EXPECT_EQ(form().status_line->text().toStdString(), stem + ".tlm has been written");
  std::ifstream report(stem + ".tlm", std::ios::binary);
  std::vector<std::string> report_lines;
  for (std::string line; std::getline(report, line);)
    report_lines.push_back(line);
  ASSERT_EQ(report_lines.size(), 140u);
  // getline strips only the '\n' of each CRLF, so the line read ends with " \r".
  EXPECT_EQ(report_lines[4], "Subsecond: " + form().value_cells[1]->text().toStdString() + " \r");
}

class WindowDumpBound : public WindowTest {
 protected:
  // DUMP_LINES=5 bounds the dump to five frame lines.
  WindowDumpBound() : WindowTest("TCP_SERVER=127.0.0.1\r\nTCP_PORT=1\r\nDUMP_LINES=5\r\n") {}
  QStringList Shown() const {
    form().tabs->setCurrentIndex(3);
    return form().dump_box->toPlainText().split(QLatin1Char('\n'));
  }
};

TEST_F(WindowDumpBound, ImportsAndLiveFramesKeepTheNewestLinesUnderANote) {
  window_->show();
  const std::string path = folder_.filePath(QStringLiteral("a.kss")).toStdString();
  std::ofstream(path, std::ios::binary) << CaptureBytes(1, 8);
  dialog_.Choose({path});
  form().open_kiss_file->trigger();
  QStringList shown = Shown();
  // 8 frames over a bound of 5 leave a note and 5 lines; the note counts 8 - 5 = 3 lines not
  // shown.
  ASSERT_EQ(shown.size(), 6);
  EXPECT_EQ(shown[0],
            QStringLiteral("3 earlier lines are not shown; every frame is in the input file"));
  EXPECT_EQ(station().history().Count(), 8);

  form().tcp_client_box->click();  // ticking empties the dump
  EXPECT_EQ(form().dump_box->toPlainText(), QString());
  for (int n = 1; n <= 7; ++n) {
    const auto octets = BeaconOctets(n);
    // Live frames 1 to 7 leave 7 - 5 = 2 dropped, and the note now points to the capture file.
    station().OnLiveBytes(
        intake::KissFrameOf({reinterpret_cast<const char*>(octets.data()), octets.size()}));
  }
  shown = Shown();
  ASSERT_EQ(shown.size(), 6);
  EXPECT_EQ(shown[0],
            QStringLiteral("2 earlier lines are not shown; every frame is in the capture file"));
  // Characters 23 to 25 of a frame line are the " | " separator.
  EXPECT_EQ(shown[5].mid(23, 3), QStringLiteral(" | "));
  EXPECT_EQ(window_->dump_lines().dropped(), 2u);
  form().tcp_client_box->click();
}

using WindowStation = WindowTest;

TEST_F(WindowStation, StationWindowCountsLiveFramesAndTheLampSaysWhenTheLastCame) {
  window_->show();
  form().show_station->trigger();
  StationWindow* station_window = window_->station_window();
  ASSERT_NE(station_window, nullptr);
  EXPECT_TRUE(station_window->isVisible());
  EXPECT_FALSE(station_window->isModal());
  EXPECT_EQ(
      station_window->ValueOf(QStringLiteral("Frames since start"), QStringLiteral("Received")),
      QStringLiteral("0"));
  const auto octets = BeaconOctets(1);
  const std::string frame =
      intake::KissFrameOf({reinterpret_cast<const char*>(octets.data()), octets.size()});
  station().OnLiveBytes(frame);
  // A 100-byte frame of 'x' is counted as received but not decoded.
  station().OnLiveBytes(intake::KissFrameOf(std::string(100, 'x')));
  station_window->Refresh();
  const auto value = [&](const char* section, const char* label) {
    return station_window->ValueOf(QString::fromLatin1(section), QString::fromLatin1(label));
  };
  EXPECT_EQ(value("Frames since start", "Received"), QStringLiteral("2"));
  EXPECT_EQ(value("Frames since start", "Decoded into the history"), QStringLiteral("1"));
  EXPECT_EQ(value("Frames since start", "Not 272 octets long"), QStringLiteral("1"));
  EXPECT_EQ(value("History", "Records"), QStringLiteral("1 of 1000"));
  EXPECT_EQ(value("Connection", "Server"), QStringLiteral("LOCALHOST:8100"));
  EXPECT_TRUE(value("Capture file", "Path").endsWith(QStringLiteral("_orvante.kss")));
  EXPECT_EQ(value("Capture file", "Size"),
            QString::number(30 + frame.size() + 30 + 103) + QStringLiteral(" bytes"));
  EXPECT_TRUE(value("Last frame", "Received").endsWith(QStringLiteral(" s ago)")));
  QTest::qWait(1100);
  EXPECT_TRUE(form().connection_lamp->toolTip().startsWith(QStringLiteral("last frame ")));
  EXPECT_TRUE(form().connection_lamp->toolTip().endsWith(QStringLiteral(" s ago")));
}

TEST_F(WindowStation, FollowNewestIsOnAtFirstAndRememberedAcrossStarts) {
  EXPECT_TRUE(form().follow_newest->isChecked());
  EXPECT_TRUE(station().follow_newest());
  form().follow_newest->trigger();
  EXPECT_FALSE(station().follow_newest());
  // make_unique builds the new window before the old one is destroyed, so the choice must already
  // be saved when it is toggled, not when the old window closes.
  window_ =
      std::make_unique<MainWindow>(folder_.path(), Platform{&keys_, &dialog_, &messages_, &pump_});
  EXPECT_FALSE(form().follow_newest->isChecked());
  EXPECT_FALSE(station().follow_newest());
  form().follow_newest->trigger();
  window_ =
      std::make_unique<MainWindow>(folder_.path(), Platform{&keys_, &dialog_, &messages_, &pump_});
  EXPECT_TRUE(station().follow_newest());
}

class WindowSettingsProblems : public WindowTest {
 protected:
  WindowSettingsProblems()
      : WindowTest("TCP_SERVER=localhost\r\nDUMP_LINES=abc\r\nTCP_PROT=9999\r\nTCP_PORT=8100\r\n") {
  }
};

TEST_F(WindowSettingsProblems, TheStatusLineAndTheStationWindowNameTheLinesNotUsed) {
  const QString status = form().status_line->text();
  // Each unusable line is named with its number; DUMP_LINES keeps 10000 instead.
  EXPECT_TRUE(status.endsWith(QStringLiteral(
      "/conf.ini; conf.ini line 2: cannot read DUMP_LINES=abc (a whole number of 1 or more); "
      "10000 kept; conf.ini line 3: unknown key TCP_PROT")))
      << status.toStdString();
  EXPECT_EQ(window_->server_settings().port, 8100) << "the rest of the file is used";
  window_->show();
  form().show_station->trigger();
  StationWindow* station_window = window_->station_window();
  ASSERT_NE(station_window, nullptr);
  // The station window lists each unusable line under Settings, keyed by file and line.
  EXPECT_EQ(station_window->ValueOf(QStringLiteral("Settings"), QStringLiteral("conf.ini line 3")),
            QStringLiteral("unknown key TCP_PROT"));
}

}  // namespace
}  // namespace orvante::window
