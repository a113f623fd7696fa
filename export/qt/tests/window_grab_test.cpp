/*
 * Tests the Qt snapshot export against a real window: a main window with a menu bar and a fixed
 * 736 by 736 client area holding a check box and a push button. The fixture passes
 * SaveWindowSnapshot three helpers. One is a pump that processes Qt events, one is a message box
 * that records what it shows, and one is a recording view whose status the tests read. The
 * WriteIndexedPng tests check that a failed write keeps the older file. They also check that
 * writing through a relative symbolic link replaces its non-ASCII target and keeps the link.
 */
#include "export/qt/window_grab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>

#include "presentation/tests/recording_view.h"

namespace orvante::exports {
namespace {

// A window with a menu bar over a 736 x 736 client area that holds the two controls.
struct SnapshotFixture : testing::Test {
  SnapshotFixture() {
    window.menuBar()->addMenu(QStringLiteral("File"));
    auto* client = new QWidget;
    client->setFixedSize(736, 736);
    client->setAutoFillBackground(true);
    QPalette palette = client->palette();
    palette.setColor(QPalette::Window, QColor(240, 240, 240));
    client->setPalette(palette);
    check = new QCheckBox(QStringLiteral("B"), client);
    check->setObjectName(QStringLiteral("Check1"));
    check->setGeometry(600, 300, 40, 20);
    button = new QPushButton(QStringLiteral("S"), client);
    button->setObjectName(QStringLiteral("Command1"));
    button->setGeometry(5, 705, 25, 25);
    window.setCentralWidget(client);
    window.show();
    // Processing events lets the window lay out and paint before a test grabs it.
    QApplication::processEvents();
  }

  // True when every pixel of area in image has the background colour.
  static bool Plain(const QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        // The reference pixel lies three pixels above and left of area, outside the control. So
        // area must not touch the client's top or left edge, and both controls sit well inside.
        if (image.pixel(x, y) != image.pixel(area.left() - 3, area.top() - 3)) return false;
      }
    }
    return true;
  }

  struct Pump : presentation::EventPump {
    void Turn() override { QApplication::processEvents(); }
  } pump;
  struct Box : presentation::MessageBox {
    void Show(std::string_view title, std::string_view text) override {
      shown.push_back(std::string(title) + "|" + std::string(text));
    }
    std::vector<std::string> shown;
  } box;

  QMainWindow window;
  QCheckBox* check = nullptr;
  QPushButton* button = nullptr;
  QTemporaryDir folder;
  presentation::RecordingView view;
};

TEST_F(SnapshotFixture, WritesTheClientAreaWithoutTheTwoControls) {
  ASSERT_TRUE(folder.isValid());
  const std::string path = (folder.path() + QStringLiteral("/kv4_screenshot.png")).toStdString();
  // The controls really are drawn where the test looks.
  const QImage with_controls = GrabClientArea(window);
  // Without these checks, a grab that missed the controls would pass the later Plain checks
  // trivially.
  ASSERT_FALSE(Plain(with_controls, check->geometry()));
  ASSERT_FALSE(Plain(with_controls, button->geometry()));

  QtSnapshotWindow snapshot(window, *check, *button);
  SaveWindowSnapshot(path, snapshot, pump, view, box);

  EXPECT_EQ(view.status, path + " converted and saved");
  EXPECT_TRUE(box.shown.empty());
  EXPECT_TRUE(check->isVisible());
  EXPECT_TRUE(button->isVisible());
  QImageReader reader(QString::fromStdString(path));
  EXPECT_EQ(reader.format(), "png");
  const QImage picture = reader.read();
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), QSize(736, 736));
  // WriteIndexedPng stores a palette image, which reads back as Format_Indexed8.
  EXPECT_EQ(picture.format(), QImage::Format_Indexed8);
  EXPECT_LE(picture.colorCount(), 256);
  EXPECT_TRUE(Plain(picture, check->geometry()));
  EXPECT_TRUE(Plain(picture, button->geometry()));
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1);  // no temporary left
}

TEST_F(SnapshotFixture, AFailedWriteLeavesNoFileAndShowsTheControlsAgain) {
  ASSERT_TRUE(folder.isValid());
  // The folder "missing" does not exist, so creating the temporary file beside the target fails
  // and SafeFile reports the system's reason.
  const std::string path = (folder.path() + QStringLiteral("/missing/pass.png")).toStdString();
  QtSnapshotWindow snapshot(window, *check, *button);
  view.status = "before";
  SaveWindowSnapshot(path, snapshot, pump, view, box);
  ASSERT_EQ(box.shown.size(), 1U);
  EXPECT_TRUE(box.shown[0].starts_with("Error|The snapshot could not be saved as " + path + ": "))
      << box.shown[0];
  // The message must run past the prefix, so the reason for the failed write is present and not
  // empty.
  EXPECT_GT(box.shown[0].size(),
            ("Error|The snapshot could not be saved as " + path + ": ").size());
  // A failed save leaves the status text as it was.
  EXPECT_EQ(view.status, "before");
  EXPECT_TRUE(check->isVisible());
  EXPECT_TRUE(button->isVisible());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
}

TEST(WriteIndexedPng, AnOlderFileStaysWhenTheNewOneCannotBeWritten) {
  QTemporaryDir folder;
  const QString path = folder.path() + QStringLiteral("/a.png");
  QImage red(10, 10, QImage::Format_RGB32);
  red.fill(Qt::red);
  std::string reason;
  ASSERT_TRUE(WriteIndexedPng(red, QFile::encodeName(path).toStdString(), reason));
  // A null image fails before any file is opened, so a.png keeps its red pixels.
  EXPECT_FALSE(WriteIndexedPng(QImage(), QFile::encodeName(path).toStdString(), reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(QImage(path).pixel(5, 5), QColor(Qt::red).rgb());
}

// The picture follows the rule of every export: a link stays a link, and a name that is
// not ASCII reaches the file system as the same bytes.
TEST(WriteIndexedPng, ReplacesTheFileALinkLeadsToAndKeepsNonAsciiNames) {
  QTemporaryDir folder;
  const std::string base = QFile::encodeName(folder.path()).toStdString();
  const std::string picture = base + "/\xC3\xA9t\xC3\xA9.png";  // "été.png" in UTF-8
  const std::string link = base + "/link.png";
  // The link holds a relative target, which FollowLinks reads from the link's own folder.
  ASSERT_TRUE(QFile::link(QStringLiteral("\u00E9t\u00E9.png"), QFile::decodeName(link.c_str())));
  QImage red(10, 10, QImage::Format_RGB32);
  red.fill(Qt::red);
  std::string reason;
  // The target does not exist yet, so the temporary is made in the target's folder and renamed
  // over the target, leaving the link itself in place.
  ASSERT_TRUE(WriteIndexedPng(red, link, reason)) << reason;
  EXPECT_EQ(QFileInfo(QFile::decodeName(link.c_str())).symLinkTarget(),
            folder.path() + QStringLiteral("/\u00E9t\u00E9.png"));
  EXPECT_EQ(QImage(QFile::decodeName(picture.c_str())).pixel(5, 5), QColor(Qt::red).rgb());
  // Only the link and the picture remain, with no temporary file left behind.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::System).size(), 2);
}

}  // namespace
}  // namespace orvante::exports
