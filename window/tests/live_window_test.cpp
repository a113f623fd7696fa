// The live side of the real window: Check5, Timer1, Label2 and Shape10 against orvante-sim,
// and the snapshot button.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "export/qt/window_grab.h"
#include "intake/kiss.h"
#include "presentation/tests/recording_view.h"
#include "station/tests/fake_platform.h"
#include "tests/support/beacons.h"
#include "tests/support/pseudo_tnc.h"
#include "tests/support/sim_process.h"
#include "window/live_wiring.h"
#include "window/main_window.h"
#include "window/plot_window.h"
#include "window/serial_wiring.h"
#include "window/station_window.h"

namespace orvante::window {
namespace {

using test_support::SimProcess;
using test_support::WaitUntil;

// Lets the window run pending Qt events while it waits: each Turn processes the queue once.
struct Pump : presentation::EventPump {
  void Turn() override { QCoreApplication::processEvents(); }
};

// Each message is kept as title|text, so one string check covers both, as the Error| check further
// down does.
struct FakeTitledBox : presentation::MessageBox {
  void Show(std::string_view title, std::string_view text) override {
    shown.push_back(std::string(title) + "|" + std::string(text));
  }
  std::vector<std::string> shown;
};

// The real window, started from a folder with the given conf.ini.
struct LiveWindow {
  // conf.ini is written in binary mode, so its CRLF line ends reach the window unchanged. The
  // window is then built from that folder, given the titled box for snapshot errors, shown, and
  // one event pass lets it lay out before a test clicks or grabs it.
  explicit LiveWindow(const std::string& configuration) {
    std::ofstream(folder.filePath(QStringLiteral("conf.ini")).toStdString(), std::ios::binary)
        << configuration;
    window =
        std::make_unique<MainWindow>(folder.path(), Platform{&keys, &dialog, &messages, &pump});
    window->live().SetSnapshotMessageBox(box);
    window->show();
    QCoreApplication::processEvents();
  }
  const Form1Controls& form() const { return window->controls(); }
  // Runs one tick of the connection state timer by hand, so a test reads the connection line and
  // lamp at a moment it chooses.
  void Tick() { window->live().connection().OnStateTimerTick(); }
  // The lamp shows its state through its palette's Window colour.
  QColor Lamp() const { return form().connection_lamp->palette().color(QPalette::Window); }
  std::string Status() const { return form().status_line->text().toStdString(); }

  // Members are destroyed in reverse order, so the window goes first while the fakes it was given
  // still exist.
  QTemporaryDir folder;
  presentation::FakeKeyState keys;
  station::FakeFileDialog dialog;
  station::FakeMessageBox messages;
  Pump pump;
  FakeTitledBox box;
  std::unique_ptr<MainWindow> window;
};

std::string ServerConf(std::uint16_t port) {
  // CRLF-ended conf.ini text that points the TCP client at the loopback address and the given
  // port.
  return "TCP_SERVER=127.0.0.1\r\nTCP_PORT=" + std::to_string(port) + "\r\n";
}

TEST(LiveWindow, TickingTheBoxReceivesFramesUntilThePeerCloses) {
  test_support::SimProcess sim({QStringLiteral("--count"), QStringLiteral("3"),
                                QStringLiteral("--rate"), QStringLiteral("5"),
                                QStringLiteral("--seed"), QStringLiteral("4")});
  // A zero port means the simulator is not listening, so the test stops there.
  ASSERT_NE(sim.port(), 0);
  LiveWindow live(ServerConf(sim.port()));
  EXPECT_TRUE(live.window->live().state_timer().isActive());  // from start-up on
  // Old text in the dump box shows that ticking the TCP box clears it.
  live.form().dump_box->setPlainText(QStringLiteral("old"));

  live.form().tcp_client_box->click();
  EXPECT_TRUE(live.form().dump_box->toPlainText().isEmpty());
  // The simulator pauses 200 ms after each frame: still connected after the first.
  ASSERT_TRUE(WaitUntil([&] { return live.window->station().history().Count() == 1; }));
  // The tick comes after the first frame, while the simulator still holds the connection open.
  live.Tick();
  EXPECT_EQ(live.form().connection_line->text(), QStringLiteral("Connected"));
  // The checks in this file pair the states with colours: connected green, peer closing yellow,
  // closed grey, error red.
  EXPECT_EQ(live.Lamp(), QColor(0, 255, 0));
  ASSERT_TRUE(WaitUntil([&] { return live.window->station().history().Count() == 3; }));
  EXPECT_EQ(live.form().address_line->text(), QStringLiteral("ORV1-1->CQ"));
  // The capture file goes into the folder that holds conf.ini, and the status line ends with its
  // name.
  EXPECT_TRUE(live.Status().ends_with("_orvante.kss")) << live.Status();
  EXPECT_NE(
      live.Status().find(" bytes has been added to " + live.folder.path().toStdString() + "/"),
      std::string::npos)
      << live.Status();

  ASSERT_TRUE(WaitUntil(
      [&] { return live.window->live().client().State() == live::SocketState::PeerClosing; }));
  live.Tick();
  EXPECT_EQ(live.form().connection_line->text(), QStringLiteral("Peer is closing the connection"));
  EXPECT_EQ(live.Lamp(), QColor(255, 255, 0));
  QCoreApplication::processEvents();
  live.form().tabs->setCurrentIndex(3);
  // The dump box gets one line per frame.
  EXPECT_EQ(live.form().dump_box->toPlainText().count(QLatin1Char('\n')), 2);  // three lines

  // Unticking closes the connection at once and stops the state timer, so Closed shows without a
  // tick.
  live.form().tcp_client_box->click();
  EXPECT_EQ(live.form().connection_line->text(), QStringLiteral("Closed"));
  EXPECT_EQ(live.Lamp(), QColor(192, 192, 192));
  EXPECT_FALSE(live.window->live().state_timer().isActive());
}

TEST(LiveWindow, APlotFollowingLiveDrawsTheFramesAsTheyArrive) {
  test_support::SimProcess sim({QStringLiteral("--count"), QStringLiteral("3"),
                                QStringLiteral("--rate"), QStringLiteral("5"),
                                QStringLiteral("--seed"), QStringLiteral("4")});
  ASSERT_NE(sim.port(), 0);
  LiveWindow live(ServerConf(sim.port()));
  live.form().show_plots->trigger();
  PlotWindow* plots = live.window->plot_window();
  ASSERT_NE(plots, nullptr);
  // Field 53 is plotted and the plot follows live data; the first archive read must end, finding
  // nothing, before any frame is sent.
  plots->AddField(53);
  plots->SetFollowing(true);
  ASSERT_TRUE(WaitUntil([&] { return !plots->reading(); }));
  EXPECT_EQ(plots->session().series().size(), 0u);

  live.form().tcp_client_box->click();
  ASSERT_TRUE(WaitUntil([&] { return plots->session().series().size() == 3; }));
  const double last = plots->session().series().times.back();
  // The last sample's time lies within 10 s of NowSeconds, so live samples carry their reception
  // time.
  EXPECT_NEAR(last, PlotWindow::NowSeconds(), 10);
  EXPECT_LE(plots->session().visible().from, last);
  EXPECT_TRUE(plots->session().following());
  // Drawn within a second at the latest, however the redraws fell.
  ASSERT_TRUE(WaitUntil([&] {
    const auto drawn = plots->view().Settings().points;
    // points[0] counts what is drawn for the first trace; it reaches 3 once all frames are on the
    // plot.
    return !drawn.empty() && drawn[0] == 3;
  }));
  // History records are numbered from 1, so the third plotted value, at index 2, is field 53 of
  // record 3.
  EXPECT_EQ(plots->session().series().values[0][2],
            live.window->station().history().RecordAt(3).Values[53]);
  // The right edge moves on with the clock; the archive is not read again meanwhile, so
  // frames its thread has not written yet stay on the plot.
  const double edge = plots->session().visible().to;
  QTest::qWait(1500);
  EXPECT_GT(plots->session().visible().to, edge);
  EXPECT_FALSE(plots->reading());
  EXPECT_EQ(plots->session().series().size(), 3u);
}

TEST(LiveWindow, ARefusedOrImpossibleConnectionShowsError) {
  {
    // With no TCP_SERVER the click fails before any socket is opened, so Error shows at once
    // without a tick.
    LiveWindow live("TCP_PORT=8001\r\n");
    live.form().tcp_client_box->click();
    EXPECT_EQ(live.form().connection_line->text(), QStringLiteral("Error"));
    EXPECT_EQ(live.Lamp(), QColor(255, 0, 0));
    EXPECT_EQ(live.Status(), "Cannot connect: no TCP_SERVER in conf.ini");
  }
  {
    // A port that was free a moment ago, taken by listening on loopback and closing again, so the
    // connection attempt is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const std::uint16_t unused = probe.serverPort();
    probe.close();
    LiveWindow live(ServerConf(unused));
    live.form().tcp_client_box->click();
    ASSERT_TRUE(WaitUntil(
        [&] { return live.window->live().client().State() == live::SocketState::Error; }));
    // Unlike the missing-server case, an asynchronous failure reaches the connection line only
    // after a tick.
    live.Tick();
    EXPECT_EQ(live.form().connection_line->text(), QStringLiteral("Error"));
    EXPECT_EQ(live.Lamp(), QColor(255, 0, 0));
    // Unticking after an error returns the line and the lamp to Closed.
    live.form().tcp_client_box->click();
    EXPECT_EQ(live.form().connection_line->text(), QStringLiteral("Closed"));
    EXPECT_EQ(live.Lamp(), QColor(192, 192, 192));
  }
}

TEST(LiveWindow, TheSerialTncEntryTakesFramesFromALineThatVanishesAndComesBack) {
  QTemporaryDir links;
  const std::string device = links.filePath(QStringLiteral("ttyTNC")).toStdString();
  // Serves a device at the given path; Pull and Plug make it vanish and come back.
  test_support::PseudoTnc tnc(device);
  LiveWindow live(ServerConf(8001) + "SERIAL_PORT=" + device + "\r\nSERIAL_BAUD=9600\r\n");
  SerialWiring& serial = live.window->serial();
  station::Station& station = live.window->station();
  // Joins the KISS frames of beacons first to first + count - 1 into one byte string.
  const auto frames = [](int first, int count) {
    std::string bytes;
    for (int n = first; n < first + count; ++n)
      bytes += intake::KissFrameOf(test_support::BeaconOctets(n));
    return bytes;
  };

  live.form().serial_tnc->trigger();
  ASSERT_TRUE(
      WaitUntil([&] { return serial.connection().state() == live::SocketState::Connected; }));
  // Sends at 9600 baud, the SERIAL_BAUD given in conf.ini.
  tnc.Send(frames(1, 3), 9600);
  ASSERT_TRUE(WaitUntil([&] { return station.serial_counters().received == 3; }));
  EXPECT_EQ(station.history().Count(), 3);
  EXPECT_NE(live.Status().find("bytes has been added to"), std::string::npos) << live.Status();

  // The adapter pulled out in the middle of a frame, then plugged in again.
  tnc.Send(frames(4, 1).substr(0, 100), 9600);
  tnc.Pull();
  ASSERT_TRUE(WaitUntil([&] { return serial.connection().next_attempt().has_value(); }));
  // The next attempt is scheduled one second after the loss, and the status line says so.
  EXPECT_NE(live.Status().find("next attempt in 1 s"), std::string::npos) << live.Status();
  tnc.Plug();
  ASSERT_TRUE(
      WaitUntil([&] { return serial.connection().state() == live::SocketState::Connected; }, 5000));
  tnc.Send(frames(5, 2), 9600);
  ASSERT_TRUE(WaitUntil([&] { return station.serial_counters().received == 5; }));
  EXPECT_EQ(station.serial_counters().cut_off, 1u);
  EXPECT_EQ(station.history().Count(), 5);
  EXPECT_EQ(station.counters().received, 0u) << "the TCP client's counts stay its own";
  EXPECT_EQ(live.form().connection_line->text(), QStringLiteral("Closed"))
      << "the connection line stays the TCP client's";

  // OnShowStation is called directly to open the station window, whose rows are then read by
  // section and name.
  live.window->OnShowStation();
  StationWindow* window = live.window->station_window();
  EXPECT_EQ(window->ValueOf(QStringLiteral("Serial TNC"), QStringLiteral("Device")),
            QString::fromStdString(device) + QStringLiteral(" at 9600 baud"));
  EXPECT_TRUE(window->ValueOf(QStringLiteral("Serial TNC"), QStringLiteral("State"))
                  .startsWith(QStringLiteral("Connected since")));
  EXPECT_EQ(window->ValueOf(QStringLiteral("Serial TNC"), QStringLiteral("Received")),
            QStringLiteral("5"));
  EXPECT_EQ(window->ValueOf(QStringLiteral("Frames since start"), QStringLiteral("Received")),
            QStringLiteral("0"));
  EXPECT_EQ(window->ValueOf(QStringLiteral("Archive"), QStringLiteral("Receptions")),
            QStringLiteral("5"));
  // The capture file holds the five whole frames.
  std::ifstream capture(station.capture_path(), std::ios::binary);
  const std::string captured((std::istreambuf_iterator<char>(capture)), {});
  // Only the bytes of beacons 1 to 3 and 5 to 6 appear, plus 30 for each of the five frames; the
  // 100 bytes of the cut frame are absent.
  EXPECT_EQ(captured.size(), 5 * 30 + frames(1, 3).size() + frames(5, 2).size());

  live.form().serial_tnc->trigger();
  // Triggering the entry again closes the line and stops the retry timer, so no reconnect follows.
  EXPECT_EQ(serial.connection().state(), live::SocketState::Closed);
  EXPECT_FALSE(serial.retry_timer().isActive());
}

// The picture of area in image, in the 256-colour form the snapshot writes.
QImage Area(const QImage& image, const QRect& area) {
  // ThresholdDither spreads no error to neighbouring pixels. The copy is converted back to RGB32
  // so two areas compare pixel by pixel.
  return image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither)
      .copy(area)
      .convertToFormat(QImage::Format_RGB32);
}

TEST(Snapshot, ThePngShowsTheClientAreaWithoutTheBBoxAndTheSButton) {
  LiveWindow live("TCP_SERVER=127.0.0.1\r\nTCP_PORT=8001\r\n");
  QWidget* client = live.window->centralWidget();
  // Both rectangles are in client-area coordinates, the same ones used for the grabbed images.
  const QRect check(live.form().bar_chart_box->mapTo(client, QPoint(0, 0)),
                    live.form().bar_chart_box->size());
  const QRect button(live.form().snapshot_button->mapTo(client, QPoint(0, 0)),
                     live.form().snapshot_button->size());
  const QImage with_controls = exports::GrabClientArea(*live.window);
  live.form().bar_chart_box->hide();
  live.form().snapshot_button->hide();
  QCoreApplication::processEvents();
  const QImage without = exports::GrabClientArea(*live.window);
  live.form().bar_chart_box->show();
  live.form().snapshot_button->show();
  // Both areas must change when the controls are hidden; otherwise the checks on the saved picture
  // below would prove nothing.
  ASSERT_NE(Area(with_controls, check), Area(without, check));
  ASSERT_NE(Area(with_controls, button), Area(without, button));

  live.form().snapshot_button->click();

  const std::string path =
      (live.folder.path() + QStringLiteral("/kv4_screenshot.png")).toStdString();
  // On success the status names the PNG and the error box stays empty.
  EXPECT_EQ(live.Status(), path + " converted and saved");
  EXPECT_TRUE(live.box.shown.empty());
  EXPECT_TRUE(live.form().bar_chart_box->isVisible());
  EXPECT_TRUE(live.form().snapshot_button->isVisible());
  const QImage picture(QString::fromStdString(path));
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), QSize(736, 736));
  // The file is 256-colour, which is why Area converts the live grabs the same way before
  // comparing.
  EXPECT_EQ(picture.format(), QImage::Format_Indexed8);
  EXPECT_EQ(Area(picture, check), Area(without, check));
  EXPECT_EQ(Area(picture, button), Area(without, button));
  EXPECT_EQ(live.window->station().current_input_path(), "kv4_screenshot.bmp");
}

// File names are bytes: a snapshot folder whose name is not ASCII reaches the file system
// as the bytes conf.ini gave, and the status line shows it as the system spells it (UTF-8,
// or Latin-1 for bytes that are no UTF-8).
TEST(Snapshot, AFolderWhoseNameIsNotAsciiIsWrittenToAndShownReadably) {
  // The first name is UTF-8 bytes; the second is bytes that are not valid UTF-8. Both must reach
  // the disk as given and read the same in the status line.
  for (const std::string name : {"\xC3\xA9t\xC3\xA9", "\xE9t\xE9"}) {
    QTemporaryDir base;
    // encodeName gives the temporary folder's path as file-system bytes, so the whole folder
    // string is bytes.
    const std::string folder = QFile::encodeName(base.path()).toStdString() + "/" + name + "/";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    LiveWindow live("IMAGE_PATH=" + folder + "\r\n");
    live.form().snapshot_button->click();
    // front() is streamed only when the check fails, that is, only when the list is not empty.
    EXPECT_TRUE(live.box.shown.empty()) << live.box.shown.front();
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "kv4_screenshot.png"));
    EXPECT_EQ(
        live.form().status_line->text(),
        base.path() + QStringLiteral("/\u00E9t\u00E9/kv4_screenshot.png converted and saved"));
  }
}

TEST(Snapshot, AFolderThatDoesNotExistGivesAnErrorBoxAndNoFile) {
  LiveWindow live("IMAGE_PATH=/nonexistent-orvante-folder/\r\n");
  // The status is set beforehand, so the check below shows that a failed save leaves it untouched.
  live.form().status_line->setText(QStringLiteral("before"));
  live.form().snapshot_button->click();
  ASSERT_EQ(live.box.shown.size(), 1U);
  EXPECT_TRUE(live.box.shown[0].starts_with(
      "Error|The snapshot could not be saved as /nonexistent-orvante-folder/kv4_screenshot.png: "))
      << live.box.shown[0];
  EXPECT_EQ(live.Status(), "before");
  // The controls hidden for the grab are shown again even when the save fails.
  EXPECT_TRUE(live.form().bar_chart_box->isVisible());
  EXPECT_TRUE(live.form().snapshot_button->isVisible());
  EXPECT_FALSE(QFile::exists(QStringLiteral("/nonexistent-orvante-folder/kv4_screenshot.png")));
}

}  // namespace
}  // namespace orvante::window
