// The plot window over a real archive file, in the real window under the display.
#include "window/plot_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <fstream>
#include <sstream>

#include "archive/archive.h"
#include "archive/tests/archive_fixture.h"
#include "decoding/field_catalogue.h"
#include "export/plot_set_file.h"
#include "presentation/plot_series.h"
#include "tests/support/event_loop.h"
#include "window/tests/window_fixture.h"

namespace orvante::window {
namespace {

using presentation::TimeSpan;
using test_support::WaitUntil;

constexpr decoding::FieldIndex kVolt = 53;  // "SBand PA Volt", V
constexpr decoding::FieldIndex kTemp = 55;  // "SBand PA Temp", C

// A beacon's stamp in plot seconds; the optional is dereferenced without a check, so n must give a
// stamp that StampSeconds accepts.
double Seconds(int n) {
  return *presentation::StampSeconds(archive::Stamp(n));
}

// An archive of beacons 1 to 100 a second apart, then 1000 to 1100 after a gap, received
// live; one short frame at 50 s that no plot draws.
class PlotWindowTest : public testing::Test {
 protected:
  // Beacons 1 to 100 and 1000 to 1100 make the 201 receptions that ShowAll waits for. The
  // three-byte frame at 50 s is the one reception that no plot draws.
  PlotWindowTest() {
    archive::Archive archive(path_);
    archive::ArchiveWriter writer(archive, 500);
    for (int n = 1; n <= 100; ++n)
      writer.Add(archive::Beacon(n), archive::Stamp(n), archive::Road::Live, "127.0.0.1:8001");
    for (int n = 1000; n <= 1100; ++n)
      writer.Add(archive::Beacon(n), archive::Stamp(n), archive::Road::Live, "127.0.0.1:8001");
    const std::uint8_t short_frame[] = {1, 2, 3};
    writer.Add(short_frame, archive::Stamp(50), archive::Road::Live, "127.0.0.1:8001");
    // The rows are committed before any test opens the archive.
    writer.Commit();
  }

  std::unique_ptr<PlotWindow> Open() {
    // Each window gets the archive file and the temporary folder. A second Open in one test sees
    // what the first left behind there, which the plot-set test relies on.
    auto window =
        std::make_unique<PlotWindow>(PlotSource{path_, nullptr}, data_.path().toStdString());
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
  }
  // Shows the whole archive and waits for the samples.
  void ShowAll(PlotWindow& window) {
    // The span from beacon 1 to beacon 1100 covers every reception, so the read must end with all
    // 201 samples.
    window.ChooseSpan({Seconds(1), Seconds(1100)});
    ASSERT_TRUE(
        WaitUntil([&] { return !window.reading() && window.session().series().size() == 201; }));
  }
  QWidget* Plot(PlotWindow& window) {
    // The drawing area is found by its object name inside the view.
    return window.view().findChild<QWidget*>(QStringLiteral("plot"));
  }

  QTemporaryDir data_;
  // Declared after data_, so the temporary folder exists when this path is built from it.
  std::string path_ = data_.filePath(QStringLiteral("archive.sqlite")).toStdString();
};

TEST_F(PlotWindowTest, ReadsTheArchiveOffTheWindowsThreadAndCountsWhatItCannotDraw) {
  auto window = Open();
  window->AddField(kVolt);
  window->AddField(kTemp);  // another unit: the right axis of the same graph
  ShowAll(*window);
  ASSERT_EQ(window->session().set().graphs.size(), 1u);
  EXPECT_EQ(window->session().series().fields, (std::vector<decoding::FieldIndex>{kVolt, kTemp}));
  // The three-byte frame lies inside the span at 50 s and is counted as skipped rather than drawn.
  ASSERT_TRUE(WaitUntil([&] { return window->skipped() == 1; }));
  EXPECT_TRUE(window->StatusText().contains(QStringLiteral("201 receptions in view")))
      << window->StatusText().toStdString();
  EXPECT_TRUE(window->StatusText().contains(QStringLiteral("1 frame of another length")));
  const presentation::PlotViewSettings drawn = window->view().Settings();
  EXPECT_EQ(drawn.graphs, 1);
  ASSERT_EQ(drawn.points.size(), 2u);
  // Both passes, and a break between them.
  EXPECT_EQ(drawn.points[0], 201 + 1);
  // One graph holds both fields, so its legend has two rows.
  EXPECT_EQ(drawn.legend_rows, std::vector<int>{2});
}

TEST_F(PlotWindowTest, AnAxisShowingOneFieldWithLimitsDrawsTheirBands) {
  // Only field 53's yellow limits are set; every other entry is value-initialised by the braces.
  presentation::LimitsTable table{};
  table[kVolt].yellow_low = 52.5;
  table[kVolt].yellow_high = 53.5;
  const presentation::Limits limits(table);
  auto window =
      std::make_unique<PlotWindow>(PlotSource{path_, nullptr, &limits}, data_.path().toStdString());
  window->show();
  window->AddField(kVolt);
  window->AddField(kTemp);  // the right axis, without limits
  ShowAll(*window);
  // The bands come only from the left axis, where field 53 is alone; the right axis has no limits
  // and draws none.
  EXPECT_EQ(window->view().Settings().limit_bands, 2);
  // Two fields on one axis: whose limits would the bands be?
  window->AddField(72);  // "ADCS Digi Bus Volt", V: the left axis too
  // Adding a field starts a new read and redraw, so the bands' disappearance is waited for.
  ASSERT_TRUE(WaitUntil([&] { return window->view().Settings().limit_bands == 0; }));
}

TEST_F(PlotWindowTest, WheelZoomsAroundThePointerDragPansDoubleClickReturns) {
  auto window = Open();
  window->AddField(kVolt);
  ShowAll(*window);
  QWidget* plot = Plot(*window);
  ASSERT_NE(plot, nullptr);
  const TimeSpan chosen = window->session().visible();
  const QPointF middle(plot->width() / 2.0, plot->height() / 2.0);

  QWheelEvent wheel(middle, plot->mapToGlobal(middle), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(plot, &wheel);
  const TimeSpan zoomed = window->session().visible();
  // One notch up zooms to 80% of the span, within a second. Both ends move inward because the zoom
  // is centred on the pointer.
  EXPECT_NEAR(zoomed.to - zoomed.from, 0.8 * (chosen.to - chosen.from), 1);
  EXPECT_GT(zoomed.from, chosen.from);
  EXPECT_LT(zoomed.to, chosen.to);

  QTest::mousePress(plot, Qt::LeftButton, {}, middle.toPoint());
  QTest::mouseMove(plot, middle.toPoint() + QPoint(100, 0));
  QTest::mouseRelease(plot, Qt::LeftButton, {}, middle.toPoint() + QPoint(100, 0));
  const TimeSpan panned = window->session().visible();
  EXPECT_LT(panned.from, zoomed.from);  // dragged right: earlier times come in
  // A drag pans: the width of the span stays as it was.
  EXPECT_NEAR(panned.to - panned.from, zoomed.to - zoomed.from, 1e-6);
  EXPECT_EQ(window->view().Settings().tick_labels.empty(), false);

  QTest::mouseDClick(plot, Qt::LeftButton, {}, middle.toPoint());
  // A double click restores exactly the span chosen before zooming.
  EXPECT_EQ(window->session().visible(), chosen);
}

TEST_F(PlotWindowTest, TheRangeBoxSaysWhenAZoomLeavesThePresetsSpanAndWhenItComesBack) {
  auto window = Open();
  window->AddField(kVolt);
  window->ChoosePreset(presentation::RangePreset::Everything);
  ASSERT_TRUE(
      WaitUntil([&] { return !window->reading() && window->session().series().size() == 201; }));
  auto* range = window->findChild<QComboBox*>(QStringLiteral("RangePreset"));
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->currentText(), QStringLiteral("Everything"));

  QWidget* plot = Plot(*window);
  const QPointF middle(plot->width() / 2.0, plot->height() / 2.0);
  QWheelEvent wheel(middle, plot->mapToGlobal(middle), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(plot, &wheel);
  // Once zoomed, the span no longer matches the preset, so the box reads Typed range; the double
  // click brings back the preset's span and its name.
  EXPECT_EQ(range->currentText(), QStringLiteral("Typed range"));
  QTest::mouseDClick(plot, Qt::LeftButton, {}, middle.toPoint());
  EXPECT_EQ(range->currentText(), QStringLiteral("Everything"));
}

TEST_F(PlotWindowTest, EscapeDuringABoxZoomDropsTheBoxAndKeepsTheWindowOpen) {
  auto window = Open();
  window->AddField(kVolt);
  ShowAll(*window);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QWidget* plot = Plot(*window);
  auto* band = window->view().findChild<QWidget*>(QStringLiteral("zoomBand"));
  ASSERT_NE(band, nullptr);
  const TimeSpan chosen = window->session().visible();
  const QPoint middle(plot->width() / 2, plot->height() / 2);
  // Ctrl with the left button starts a box zoom instead of a pan.
  QTest::mousePress(plot, Qt::LeftButton, Qt::ControlModifier, middle);
  QTest::mouseMove(plot, middle + QPoint(150, 0));
  ASSERT_TRUE(band->isVisible());
  // The view has focus during the box, so Escape is sent to it.
  ASSERT_EQ(QApplication::focusWidget(), &window->view());
  QTest::keyClick(&window->view(), Qt::Key_Escape);
  EXPECT_FALSE(band->isVisible());
  EXPECT_TRUE(window->isVisible()) << "Escape ended the box, not the window";
  // A release after the box was dropped does not zoom: the span stays as chosen.
  QTest::mouseRelease(plot, Qt::LeftButton, Qt::ControlModifier, middle + QPoint(150, 0));
  EXPECT_EQ(window->session().visible(), chosen);

  // A box carried through zooms into its times; then Escape closes the window as before.
  QTest::mousePress(plot, Qt::LeftButton, Qt::ControlModifier, middle);
  QTest::mouseMove(plot, middle + QPoint(150, 0));
  QTest::mouseRelease(plot, Qt::LeftButton, Qt::ControlModifier, middle + QPoint(150, 0));
  EXPECT_FALSE(band->isVisible());
  const TimeSpan boxed = window->session().visible();
  EXPECT_GT(boxed.from, chosen.from);
  EXPECT_LT(boxed.to, chosen.to);
  EXPECT_LT(boxed.to - boxed.from, 0.2 * (chosen.to - chosen.from));
  QTest::keyClick(&window->view(), Qt::Key_Escape);
  // With no box in progress, Escape closes the window.
  EXPECT_FALSE(window->isVisible());
}

TEST_F(PlotWindowTest, AClickOnASampleShowsItsReceptionWithTheGridsTexts) {
  auto window = Open();
  window->AddField(kVolt);
  ShowAll(*window);
  QWidget* plot = Plot(*window);
  const QPoint middle(plot->width() / 2, plot->height() / 2);
  QTest::mouseMove(plot, middle);
  QTest::mouseClick(plot, Qt::LeftButton, {}, middle);
  // The reception window appears after the click is handled, so its pointer is waited for.
  ASSERT_TRUE(WaitUntil([&] { return window->reception_window() != nullptr; }));
  auto* table =
      window->reception_window()->findChild<QTableWidget*>(QStringLiteral("ReceptionValues"));
  ASSERT_NE(table, nullptr);
  // There is one row per field, indexed by the field, with the caption in column 0 and the value
  // in column 1.
  ASSERT_EQ(table->rowCount(), decoding::FieldCount);
  EXPECT_EQ(table->item(kVolt, 0)->text().toStdString(), decoding::FieldCaption(kVolt));
  EXPECT_FALSE(table->item(kVolt, 1)->text().isEmpty());
  const QString facts =
      window->reception_window()->findChild<QLabel*>(QStringLiteral("ReceptionFacts"))->text();
  EXPECT_TRUE(facts.contains(QStringLiteral("RX Timestamp: 2022-02-14 "))) << facts.toStdString();
  // The source joins the road given at writing, live, with the address given there.
  EXPECT_TRUE(facts.contains(QStringLiteral("Source: live from 127.0.0.1:8001")));
}

TEST_F(PlotWindowTest, PlotSetsAreKeptByNameAndTheLastComesBackWhenTheWindowOpens) {
  {
    auto window = Open();
    window->AddField(kVolt);
    window->AddFieldAsGraph(kTemp);
    window->ChoosePreset(presentation::RangePreset::LastWeek);
    // An empty result means the set was saved without error.
    EXPECT_EQ(window->SaveSetAs("Power"), "");
    const auto kept = exports::ListPlotSets(window->SetFolder());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].name, "Power");
    // Graph 56 is added after saving. The reopened window still shows 3 graphs under the name
    // Power, so the last state is kept apart from the named file, whose load below gives the 2
    // graphs it had when saved.
    window->AddFieldAsGraph(56);
    window->close();
  }
  auto window = Open();
  EXPECT_EQ(window->session().set().name, "Power");
  EXPECT_EQ(window->session().set().graphs.size(), 3u);
  EXPECT_EQ(window->session().set().range, presentation::RangePreset::LastWeek);
  std::string error;
  const auto power =
      exports::LoadPlotSet(exports::ListPlotSets(window->SetFolder())[0].path, error);
  ASSERT_TRUE(power);
  window->OpenSet(*power);
  EXPECT_EQ(window->session().set().graphs.size(), 2u);
}

TEST_F(PlotWindowTest, ExportsThePlotAsPngAndSvgAndTheVisibleRangeAsCsv) {
  auto window = Open();
  window->AddField(kVolt);
  window->AddField(kTemp);
  ShowAll(*window);
  // Shows 1 s to 10 s, so the CSV holds beacons 1 to 10.
  window->session().Show({Seconds(1), Seconds(10)});
  ASSERT_TRUE(window->ExportPng(data_.filePath(QStringLiteral("p.png"))));
  EXPECT_FALSE(QImage(data_.filePath(QStringLiteral("p.png"))).isNull());
  ASSERT_TRUE(window->ExportSvg(data_.filePath(QStringLiteral("p.svg"))));
  QFile svg(data_.filePath(QStringLiteral("p.svg")));
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  const QByteArray vector = svg.readAll();
  EXPECT_TRUE(vector.contains("<svg")) << "a vector file, not a picture";
  EXPECT_TRUE(vector.contains("<path") || vector.contains("<polyline"));

  ASSERT_TRUE(window->ExportCsv(data_.filePath(QStringLiteral("p.csv"))));
  std::ifstream csv(data_.filePath(QStringLiteral("p.csv")).toStdString(), std::ios::binary);
  std::stringstream text;
  text << csv.rdbuf();
  const std::string content = text.str();
  EXPECT_TRUE(content.starts_with("time;SBand PA Volt (V);SBand PA Temp (C);\r\n"))
      << content.substr(0, 80);
  // One header line plus 10 rows, each ended by CRLF, gives 11 newlines.
  EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 1 + 10);
  // A folder that does not exist makes the export fail, and the status names the file.
  EXPECT_FALSE(window->ExportCsv(data_.filePath(QStringLiteral("no/such/folder.csv"))));
  EXPECT_TRUE(window->StatusText().contains(QStringLiteral("folder.csv")))
      << window->StatusText().toStdString();
}

class PlotWithoutArchive : public WindowTest {
 protected:
  // ARCHIVE=NO starts the window without an archive, so plots come from the in-memory history.
  PlotWithoutArchive() : WindowTest("ARCHIVE=NO\r\n") {}
};

TEST_F(PlotWithoutArchive, TheHistoryIsPlottedAndTheGridsPlotEntryAddsTheField) {
  FillHistory(30);
  window_->show();
  // A value cell's context menu: "Plot" opens the plot window with the field.
  QLineEdit* cell = form().value_cells[kVolt];
  // The signal is emitted directly instead of a right click; the menu it opens is then found as
  // the active popup.
  emit cell->customContextMenuRequested(QPoint(2, 2));
  QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  QAction* plot = menu->findChild<QAction*>(QStringLiteral("PlotField"));
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->text(), QStringLiteral("Plot"));
  plot->trigger();
  menu->close();
  PlotWindow* plots = window_->plot_window();
  ASSERT_NE(plots, nullptr);
  EXPECT_EQ(plots->session().set().graphs.at(0).traces.at(0).field, kVolt);
  // Beacons 1 to 30 span the whole history filled above, so all 30 records are plotted.
  plots->ChooseSpan({*presentation::StampSeconds(test_support::BeaconStamp(1)),
                     *presentation::StampSeconds(test_support::BeaconStamp(30))});
  EXPECT_FALSE(plots->reading()) << "the history needs no thread";
  EXPECT_EQ(plots->session().series().size(), 30u);
  EXPECT_TRUE(plots->StatusText().contains(QStringLiteral("from the history")));
}

}  // namespace
}  // namespace orvante::window
