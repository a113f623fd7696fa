/*
 * Tests the window as an installed program meets it. The icon and the default conf.ini come from
 * Qt resources, and the icon is set only after the first paint. The file dialog opens in the
 * folder it is given. A start with no conf.ini beside the program writes the defaults into the
 * user's config folder and captures into the data folder. The InstalledUse fixture builds a
 * temporary home, config and data tree and starts MainWindow with a fake key state, dialog and
 * message box, so each Start reads its settings afresh from that tree.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <string>

#include "orvante/version.h"
#include "presentation/tests/recording_view.h"
#include "settings/folders.h"
#include "station/tests/fake_platform.h"
#include "tests/support/beacons.h"
#include "tests/support/temp_folder.h"
#include "window/main_window.h"
#include "window/qt_platform.h"
#include "window/startup.h"

namespace orvante::window {
namespace {

TEST(InstalledWindow, IconAndDefaultSettingsAreResourcesOfTheProgram) {
  // ORVANTE_APP_ID sits between two string literals and is joined to them by literal
  // concatenation, so the macro must expand to a string literal.
  const QIcon icon(QStringLiteral(":/icons/" ORVANTE_APP_ID ".svg"));
  ASSERT_FALSE(icon.isNull()) << "the SVG icon engine is missing (Debian package libqt6svg6)";
  const QImage picture = icon.pixmap(64, 64).toImage();
  EXPECT_EQ(picture.size(), QSize(64, 64));
  // Drawn, not blank: the dark sky in the middle of the left edge.
  EXPECT_LT(qGray(picture.pixel(4, 32)), 80);

  QFile defaults(QStringLiteral(":/conf.ini.default"));
  ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
  // The resource is opened without the Text flag, so its CRLF line ends are matched byte for byte.
  EXPECT_TRUE(defaults.readAll().contains("TCP_PORT=8001\r\n"));
}

// The icon is drawn after the window's first paint and given then: the program's
// drawing, as the icon engine draws it, at each size the window system takes.
TEST(InstalledWindow, TheIconFollowsTheFirstPaintAsTheDrawingIs) {
  // The application icon is cleared first, so the null check after processEvents shows that
  // nothing was set before the window was shown.
  QGuiApplication::setWindowIcon(QIcon());
  QWidget window;
  window.resize(64, 64);
  SetIconAfterFirstPaint(window);
  QCoreApplication::processEvents();
  EXPECT_TRUE(QGuiApplication::windowIcon().isNull());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Polls at most 100 times at 10 ms, about one second, for the icon to be given after the first
  // paint.
  for (int turn = 0; turn < 100 && QGuiApplication::windowIcon().isNull(); ++turn)
    QTest::qWait(10);

  const QIcon given = QGuiApplication::windowIcon();
  const QIcon drawing(QStringLiteral(":/icons/" ORVANTE_APP_ID ".svg"));
  for (const int side : {16, 32, 64, 128}) {
    const auto picture = [side](const QIcon& icon) {
      // Both pixmaps are converted to one format, so the comparison is of pixels and not of the
      // formats each icon chose.
      return icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    EXPECT_EQ(picture(given), picture(drawing)) << side;
  }
  // Clears the application-wide icon again so later tests in the same process do not inherit it.
  QGuiApplication::setWindowIcon(QIcon());
}

TEST(InstalledWindow, FileDialogOpensInTheStartFolder) {
  test_support::TempFolder folder;
  QWidget parent;
  QtFileDialog dialog(&parent);
  QString shown;
  // The dialog is modal: look at it from the event loop it runs, then cancel it.
  QTimer::singleShot(0, [&shown] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* open = qobject_cast<QFileDialog*>(widget); open && open->isVisible()) {
        shown = open->directory().absolutePath();
        open->reject();
      }
    }
  });
  // ChooseFiles blocks inside the dialog's own event loop. The single-shot timer queued before it
  // fires in that loop, records the folder and rejects the dialog, which is why the outcome is
  // Cancelled.
  EXPECT_EQ(dialog.ChooseFiles("KISS Files (*.kss)|*.kss", folder.path().string()).outcome,
            station::FileDialog::Outcome::Cancelled);
  // QFileInfo turns the expected folder into an absolute path, as directory().absolutePath() gives
  // for the shown one.
  EXPECT_EQ(shown, QFileInfo(QString::fromStdString(folder.path().string())).absoluteFilePath());
}

std::string ResourceText(const QString& name) {
  QFile file(name);
  // The open result is not checked; when the file cannot be opened, readAll gives no bytes and the
  // result is an empty string.
  file.open(QIODevice::ReadOnly);
  return file.readAll().toStdString();
}

std::string LiveFrame(int n) {
  // Beacon n's octets wrapped into one KISS frame, as a live connection delivers them.
  return intake::KissFrameOf(test_support::BeaconOctets(n));
}

// The window as an installed program starts it: no conf.ini beside the program, the user's
// folders in a temporary folder.
class InstalledUse : public testing::Test {
 protected:
  std::unique_ptr<MainWindow> Start() {
    // The program folder is an empty usr/bin inside the temporary folder, so no conf.ini sits
    // beside the program.
    const std::string program = (dir_ / "usr/bin");
    std::filesystem::create_directories(program);
    const settings::UserEnvironment environment{(dir_ / "home"), (dir_ / "config"),
                                                (dir_ / "data")};
    const settings::StartupConfiguration startup = settings::LoadStartupConfiguration(
        settings::FindProgramFolders(program, environment), program,
        ResourceText(QStringLiteral(":/conf.ini.default")));
    // The fourth Platform member is left null here; the key state, dialog and message box are the
    // fixture's fakes, which outlive every window Start returns.
    return std::make_unique<MainWindow>(startup, Platform{&keys_, &dialog_, &messages_, nullptr});
  }
  static std::string Status(MainWindow& window) {
    return window.controls().status_line->text().toStdString();
  }

  test_support::TempFolder dir_;
  presentation::FakeKeyState keys_;
  station::FakeFileDialog dialog_;
  station::FakeMessageBox messages_;
};

TEST_F(InstalledUse, WritesTheDefaultsAndCapturesInTheUsersFolders) {
  const auto window = Start();
  const std::string conf = (dir_ / "config/orvante/conf.ini");
  // The status names the conf.ini that was found and says that this start wrote it with the
  // defaults.
  EXPECT_EQ(Status(*window),
            "Settings read from " + conf + " (written with the defaults at this first start)");
  EXPECT_EQ(test_support::ReadFile(conf), ResourceText(QStringLiteral(":/conf.ini.default")));
  EXPECT_EQ(window->server_settings().port, 8001);

  const std::string captures = (dir_ / "data/orvante/captures");
  // The image path keeps a trailing slash, so file names are appended to it directly, as the
  // status check below also expects.
  EXPECT_EQ(window->station().image_path(), captures + "/");
  window->station().OnLiveBytes(LiveFrame(1));
  window->station().RedrawLive();  // the status line is drawn with the grid
  EXPECT_EQ(window->station().history().Count(), 1);
  EXPECT_NE(Status(*window).find(" bytes has been added to " + captures + "/"), std::string::npos)
      << Status(*window);

  // Both imports open their dialog in the capture folder.
  dialog_.Cancel();
  window->controls().open_kiss_file->trigger();
  window->controls().open_server_log->trigger();
  // The fake dialog records the start folder of each call, one for each command triggered.
  EXPECT_EQ(dialog_.start_folders, (std::vector<std::string>{captures, captures}));

  // A second start keeps the conf.ini the first one wrote.
  Start();
  EXPECT_EQ(test_support::ReadFile(conf), ResourceText(QStringLiteral(":/conf.ini.default")));
}

TEST_F(InstalledUse, AnUnwritableCaptureFolderIsNamedAndDecodingGoesOn) {
  // This first start writes the default conf.ini, which the Write below then replaces.
  Start();
  // A plain file named blocked makes any folder beneath it impossible to create.
  const std::string blocked = dir_.Write("blocked", "a file, not a folder");
  dir_.Write("config/orvante/conf.ini", "CAPTURE_FOLDER=" + blocked + "/captures\r\n");
  const auto window = Start();
  window->station().OnLiveBytes(LiveFrame(1));
  window->station().OnLiveBytes(LiveFrame(2));
  window->station().RedrawLive();
  // Both frames still reach the history although the capture file could not be written.
  EXPECT_EQ(window->station().history().Count(), 2);
  // The status names the folder and gives the system's error text for it.
  EXPECT_NE(Status(*window).find("the folder " + blocked +
                                 "/captures could not be created: Not a directory"),
            std::string::npos)
      << Status(*window);
}

}  // namespace
}  // namespace orvante::window
