/*
 * Checks that MainWindow builds its layout: twip positions turned into pixels, the parent of each
 * cell, tab pages whose cells are made when first opened, menus, and startup state taken from
 * conf.ini. Most tests run on WindowTest's default conf.ini, which names localhost port 8100;
 * subclasses pass other text or none. One test builds the window by hand over a conf.ini that is a
 * folder. Tests that look at visible regions, mapped positions or scrolling show the window first.
 * The last test runs the application's event loop twice, to see that both the Exit command and
 * closing the window end it.
 */
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>

#include "decoding/field_catalogue.h"
#include "presentation/qt/chart_view.h"
#include "window/tests/window_fixture.h"

namespace orvante::window {
namespace {

// Place of a control in its parent, in twips as the layout table writes them.
QRect Twips(int left, int top, int width, int height) {
  // Fifteen twips make a pixel, and the division truncates. Every value used here is a multiple of
  // 15, so Twips(120, 360, 1815, 255) is exactly 8, 24, 121, 17.
  return {left / 15, top / 15, width / 15, height / 15};
}

// Searches all descendants by object name and gives null if none is found, which the lazy-tab test
// relies on.
template <typename T>
T* Find(const MainWindow& window, const char* name) {
  return window.findChild<T*>(QString::fromLatin1(name));
}

using WindowLayout = WindowTest;

TEST_F(WindowLayout, FixedClientAreaWithoutMaximiseButton) {
  // Shown first so the central widget has its final size.
  window_->show();
  EXPECT_EQ(window_->objectName(), QStringLiteral("Form1"));
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("ORVANTE-1 Telemetry Decoder"));
  EXPECT_EQ(window_->centralWidget()->size(), QSize(736, 736));
  EXPECT_FALSE(window_->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(window_->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
  EXPECT_EQ(window_->centralWidget()->palette().color(QPalette::Window), QColor(240, 240, 240));
}

TEST_F(WindowLayout, CellsSitInTheRowsAndColumnsOfTheirTab) {
  struct Case {
    int field;
    const char* frame;
    int row;
    int column;
  };
  // Tab contents do not follow index order: Frame3 holds 42 to 85 and also 134 to 136, and its row
  // 15 puts 135 before 134.
  const Case cases[] = {
      {0, "Frame2", 1, 1},    {41, "Frame2", 14, 3}, {132, "Frame2", 15, 1},
      {133, "Frame2", 15, 2}, {42, "Frame3", 1, 1},  {136, "Frame3", 1, 3},
      {45, "Frame3", 2, 1},   {85, "Frame3", 14, 2}, {135, "Frame3", 15, 1},
      {134, "Frame3", 15, 2}, {87, "Frame4", 1, 1},  {131, "Frame4", 15, 3},
  };
  for (const Case& c : cases) {
    const auto i = static_cast<std::size_t>(c.field);
    // Field 41 sits at row 14, column 3, so left = 120 + 3480 * 2 = 7080 and top = 360 + 240 * 13
    // = 3480. Its button is then at 472,232, its value cell 1920 twips further right at 600, and
    // its unit label 2760 twips further at 656.
    const int left = 120 + 3480 * (c.column - 1);
    const int top = 360 + 240 * (c.row - 1);
    QRadioButton* option = form().field_buttons[i];
    EXPECT_EQ(option->objectName(), QStringLiteral("Option1_%1").arg(c.field));
    EXPECT_EQ(option->parentWidget()->objectName(), QString::fromLatin1(c.frame)) << c.field;
    EXPECT_EQ(option->geometry(), Twips(left, top, 1815, 255)) << c.field;
    EXPECT_EQ(form().value_cells[i]->objectName(), QStringLiteral("Text1_%1").arg(c.field));
    EXPECT_EQ(form().value_cells[i]->geometry(), Twips(left + 1920, top, 735, 285)) << c.field;
    EXPECT_EQ(form().unit_labels[i]->objectName(), QStringLiteral("Label1_%1").arg(c.field));
    EXPECT_EQ(form().unit_labels[i]->geometry(), Twips(left + 2760, top, 495, 255)) << c.field;
  }
  EXPECT_EQ(form().tabs->count(), 4);
  EXPECT_EQ(form().tabs->tabText(3), QStringLiteral("Dump"));
  EXPECT_EQ(form().tabs->currentIndex(), 0);
}

TEST_F(WindowLayout, TabPagesPlaceCellsAndDumpFromThePanelsCorner) {
  window_->show();
  QWidget* client = window_->centralWidget();
  // Panel at 120,480; a frame at 120,360 in it; a cell's button at 120,360 in the frame.
  for (const int field : {0, 42, 87}) {
    // A button's parent is its frame, and the frame's parent is the tab page, which must be made
    // current.
    form().tabs->setCurrentWidget(
        form().field_buttons[static_cast<std::size_t>(field)]->parentWidget()->parentWidget());
    // 120 + 120 + 120 = 360 twips across and 480 + 360 + 360 = 1200 twips down give 24, 80 pixels
    // for the first cell of every tab.
    EXPECT_EQ(form().field_buttons[static_cast<std::size_t>(field)]->mapTo(client, QPoint(0, 0)),
              QPoint(24, 80))
        << field;
  }
  form().tabs->setCurrentIndex(3);
  // 16, 64 is 240, 960 twips: the panel's 120, 480 plus the dump box's own 120, 480 inside it.
  EXPECT_EQ(form().dump_box->mapTo(client, QPoint(0, 0)), QPoint(16, 64));
}

TEST_F(WindowLayout, OpeningTheDumpShowsTheStartOfItsLines) {
  window_->show();
  // A 2000-character line is wider than the box, so the horizontal bar has a range to scroll.
  window_->AppendDump(std::string(2000, 'A') + "\r\n");
  form().tabs->setCurrentIndex(3);
  form().dump_box->horizontalScrollBar()->setValue(
      form().dump_box->horizontalScrollBar()->maximum());
  form().tabs->setCurrentIndex(0);
  form().tabs->setCurrentIndex(3);
  EXPECT_GT(form().dump_box->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(form().dump_box->horizontalScrollBar()->value(), 0);
}

TEST_F(WindowLayout, FourCellsLieRightOfTheClientAreaAndAreNeverSeen) {
  window_->show();
  // Each pair is a field and its top in twips. All of them lie at x 12120 twips, which is 808
  // pixels, past the 736-pixel client width.
  const std::pair<int, int> hidden[] = {{82, 8400}, {83, 8640}, {84, 8880}, {44, 9240}};
  for (int tab = 0; tab < 4; ++tab) {
    form().tabs->setCurrentIndex(tab);
    for (const auto& [field, top] : hidden) {
      const auto i = static_cast<std::size_t>(field);
      // Parented to the central widget rather than to a tab page, so switching tabs never brings
      // them into view.
      EXPECT_EQ(form().field_buttons[i]->parentWidget(), window_->centralWidget());
      EXPECT_EQ(form().field_buttons[i]->geometry(), Twips(12120, top, 1815, 255));
      EXPECT_EQ(form().value_cells[i]->geometry().left(), 14040 / 15);
      EXPECT_EQ(form().unit_labels[i]->geometry().left(), 14880 / 15);
      EXPECT_TRUE(form().field_buttons[i]->visibleRegion().isEmpty()) << field;
      EXPECT_TRUE(form().value_cells[i]->visibleRegion().isEmpty()) << field;
    }
  }
  EXPECT_EQ(form().field_buttons[82]->text(), QStringLiteral("pad1"));
  EXPECT_EQ(form().field_buttons[44]->text(), QString());
}

// Only the first tab's cells exist once the window is shown. Tab index 2 is built when it is
// opened, and it must take over the selection, texts and backgrounds that were set before it
// existed.
TEST_F(WindowLayout, TheCellsOfATabAreMadeWhenItIsFirstOpenedAndShowWhatCameBefore) {
  window_->show();
  QCoreApplication::processEvents();
  EXPECT_NE(Find<QLineEdit>(*window_, "Text1_0"), nullptr);
  EXPECT_EQ(Find<QLineEdit>(*window_, "Text1_87"), nullptr) << "tab #3 is not open yet";
  EXPECT_EQ(Find<QLineEdit>(*window_, "Text1_42"), nullptr) << "nor is tab #2";
  FillHistory(3);
  // Set while Text1_87 and Text1_88 do not exist yet, so only the station's state can carry them
  // to the cells made later.
  window_->Option1_Click(87);
  window_->SetCellBackground(88, {255, 0, 0});

  window_->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->setCurrentIndex(2);
  QCoreApplication::processEvents();
  auto* cell = Find<QLineEdit>(*window_, "Text1_87");
  auto* option = Find<QRadioButton>(*window_, "Option1_87");
  ASSERT_NE(cell, nullptr);
  ASSERT_NE(option, nullptr);
  EXPECT_TRUE(cell->isVisible());
  EXPECT_EQ(cell->text().toStdString(), station().cell_texts()[87]);
  EXPECT_FALSE(cell->text().isEmpty());
  EXPECT_TRUE(option->isChecked());
  EXPECT_FALSE(Find<QRadioButton>(*window_, "Option1_0")->isChecked());
  EXPECT_EQ(option->text().toStdString(), std::string(decoding::FieldCaption(87)));
  EXPECT_EQ(Find<QLineEdit>(*window_, "Text1_88")->palette().color(QPalette::Base),
            QColor(255, 0, 0));
  // Tab index 1 was never opened, so its cells are still not built.
  EXPECT_EQ(Find<QLineEdit>(*window_, "Text1_42"), nullptr);

  // A click on a cell made late selects its field as any other does.
  Find<QRadioButton>(*window_, "Option1_90")->click();
  EXPECT_EQ(station().selected_field(), 90);
  EXPECT_FALSE(option->isChecked());
}

TEST_F(WindowLayout, TopRowChartFrameAndBottomRow) {
  EXPECT_EQ(Find<QCheckBox>(*window_, "Check5")->geometry(), Twips(120, 120, 1215, 255));
  EXPECT_EQ(Find<QCheckBox>(*window_, "Check5")->text(), QStringLiteral("TCP client"));
  EXPECT_FALSE(Find<QCheckBox>(*window_, "Check5")->isChecked());
  EXPECT_EQ(Find<QLabel>(*window_, "Label5")->geometry(), Twips(7320, 120, 3495, 255));
  EXPECT_EQ(Find<QGroupBox>(*window_, "Frame1")->geometry(), Twips(120, 5520, 10815, 4935));
  EXPECT_EQ(Find<QGroupBox>(*window_, "Frame1")->title(), QString());
  auto* chart = Find<presentation::ChartView>(*window_, "MSChart1");
  EXPECT_EQ(chart->toolTip(), QStringLiteral("graphical value"));
  auto* bars = Find<QCheckBox>(*window_, "Check1");
  EXPECT_EQ(bars->text(), QStringLiteral("B"));
  EXPECT_TRUE(bars->isChecked());
  EXPECT_TRUE(chart->geometry().contains(bars->geometry()));

  EXPECT_EQ(Find<QPushButton>(*window_, "Command1")->geometry(), Twips(120, 10560, 495, 315));
  EXPECT_EQ(Find<QPushButton>(*window_, "Command1")->text(), QStringLiteral("S"));
  auto* status = Find<QLineEdit>(*window_, "Text4");
  EXPECT_EQ(status->geometry(), Twips(720, 10560, 7575, 285));
  EXPECT_TRUE(status->isReadOnly());
  auto* counter = Find<QLineEdit>(*window_, "Text2");
  EXPECT_EQ(counter->geometry(), Twips(8520, 10560, 975, 285));
  EXPECT_EQ(counter->text(), QString());
  // The widest counter text fits the box whole (a line edit keeps 2 pixels each side).
  EXPECT_LE(counter->fontMetrics().horizontalAdvance(QStringLiteral("#1000 / 1000")) + 4,
            counter->width());
  auto* browser = Find<QScrollBar>(*window_, "HScroll1");
  EXPECT_EQ(browser->geometry(), Twips(9600, 10560, 1335, 375));
  // The browser starts at 1 and moves by single steps both ways.
  EXPECT_EQ(browser->minimum(), 1);
  EXPECT_EQ(browser->value(), 1);
  EXPECT_EQ(browser->maximum(), 32767);
  EXPECT_EQ(browser->singleStep(), 1);
  EXPECT_EQ(browser->pageStep(), 1);
  EXPECT_TRUE(form().dump_box->toPlainText().isEmpty());
}

TEST_F(WindowLayout, MenusCarryTheCommands) {
  const std::pair<const char*, const char*> items[] = {
      {"MnuOpenKISSFile", "Open &KISS File"},
      {"MnuOpenServerLog", "Open &SatNOGS CSV"},
      {"MnuOpenArchive", "Open &Archive..."},
      {"MenuFileExit", "E&xit"},
      {"WriteCSVFile", "Write &CSV File"},
      {"WriteTLMFile", "Write &TLM File"},
      {"MnuInfo", "&Info"},
      {"ExportHistoryCSV", "&Export History as CSV..."},
      {"MnuStation", "&Station"},
      {"MnuFollowNewest", "&Follow newest frame"},
      {"MnuRefreshChart", "&Refresh Chart"},
      {"MnuBarChart", "&Bar Chart"}};
  // Each action is found by object name and compared with its text, where & marks the mnemonic
  // letter.
  for (const auto& [name, text] : items) {
    auto* action = Find<QAction>(*window_, name);
    ASSERT_NE(action, nullptr) << name;
    EXPECT_EQ(action->text(), QString::fromLatin1(text));
  }
  QStringList titles;
  for (QAction* entry : window_->menuBar()->actions())
    titles << entry->text();
  EXPECT_EQ(titles, (QStringList{QStringLiteral("&File"), QStringLiteral("&TLM File"),
                                 QStringLiteral("&View"), QStringLiteral("&Info")}));
  EXPECT_EQ(Find<QMenu>(*window_, "MnuSettings")->title(), QStringLiteral("&TLM File"));
}

TEST_F(WindowLayout, StartUpFillsTheGridAndAppliesTheConfiguration) {
  EXPECT_EQ(form().field_buttons[52]->text(), QStringLiteral("SBand PA Curr"));
  EXPECT_EQ(form().unit_labels[52]->text(), QStringLiteral("mA"));
  EXPECT_TRUE(form().field_buttons[0]->isChecked());
  // conf.ini gives localhost, and the window keeps it upper-cased as LOCALHOST, both in the
  // settings and in the connection line.
  EXPECT_EQ(form().connection_line->text(), QStringLiteral("[LOCALHOST:8100]"));
  EXPECT_EQ(window_->server_settings().host, "LOCALHOST");
  EXPECT_EQ(window_->server_settings().port, 8100);
  // With no image_path in conf.ini, the image path is the folder itself, with a trailing slash.
  EXPECT_EQ(station().image_path(), folder_.path().toStdString() + "/");
  EXPECT_FALSE(form().snapshot_button->isHidden());
  EXPECT_EQ(form().status_line->text(),
            QStringLiteral("Settings read from ") + folder_.filePath(QStringLiteral("conf.ini")));
}

class WindowWithoutSnapshot : public WindowTest {
 protected:
  // Spaces around = are accepted. With no TCP_SERVER, the connection line stays empty.
  WindowWithoutSnapshot() : WindowTest("screenshot = no\r\nimage_path=/tmp/Shots/\r\n") {}
};

TEST_F(WindowWithoutSnapshot, HidesTheSnapshotButtonAndKeepsTheImageFolder) {
  EXPECT_TRUE(form().snapshot_button->isHidden());
  EXPECT_EQ(station().image_path(), "/tmp/Shots/");
  EXPECT_EQ(form().connection_line->text(), QString());
}

class WindowWithoutConfiguration : public WindowTest {
 protected:
  // Passing nullptr makes WindowTest write no conf.ini.
  WindowWithoutConfiguration() : WindowTest(nullptr) {}
};

TEST_F(WindowWithoutConfiguration, StartsWithDefaultsAndSaysSo) {
  EXPECT_FALSE(form().snapshot_button->isHidden());
  EXPECT_EQ(form().connection_line->text(), QString());
  EXPECT_TRUE(form().status_line->text().contains(QStringLiteral("conf.ini")));
  EXPECT_FALSE(window_->server_settings().host.has_value());
}

// A conf.ini that is no small regular file (here a folder) gives the defaults, and the
// status line names the file and the reason.
TEST(WindowStartUp, AConfigurationThatIsAFolderGivesTheDefaultsAndSaysWhy) {
  QTemporaryDir folder;
  // A folder named conf.ini stands where the file is expected.
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("conf.ini")));
  presentation::FakeKeyState keys;
  station::FakeFileDialog dialog;
  station::FakeMessageBox messages;
  CountingEventPump pump;
  MainWindow window(folder.path(), Platform{&keys, &dialog, &messages, &pump});
  // The reason is the system's text for trying to read a directory, followed by a note that
  // default settings are used.
  EXPECT_EQ(window.controls().status_line->text(),
            folder.path() +
                QStringLiteral("/conf.ini could not be read: Is a directory; default settings"));
  EXPECT_FALSE(window.server_settings().host.has_value());
}

TEST_F(WindowLayout, ExitAndClosingEndTheProgram) {
  window_->show();
  // Queued before exec so the trigger runs inside the loop; exec returning 0 shows that the exit
  // ended the loop.
  QTimer::singleShot(0, form().exit, &QAction::trigger);
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_FALSE(window_->isVisible());

  window_->show();
  // The same loop can be entered again, and closing the window ends it with 0 too.
  QTimer::singleShot(0, window_.get(), &QWidget::close);
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_FALSE(window_->isVisible());
}

}  // namespace
}  // namespace orvante::window
