/*
 * Checks the window's commands and assets. The Info menu keeps a single, parentless, non-modal
 * about window and makes a new one after it is deleted. The spacecraft picture is grey-scale, has
 * a fixed size and is visibly drawn. Choosing too many capture files shows a message and reads
 * nothing. The message text is UTF-8.
 */
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "shell/import_command.h"
#include "shell/tests/window_fixture.h"

namespace orvante::shell {
namespace {

using WindowCommands = WindowTest;

TEST_F(WindowCommands, InfoTwiceOpensOneWindowAndANewOneAfterClosing) {
  window_->show();
  form().MnuInfo->trigger();
  AboutWindow* first = window_->about_window();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  // With no parent and no modality it is a separate top-level window that leaves the main window
  // usable.
  EXPECT_EQ(first->parent(), nullptr);
  EXPECT_FALSE(first->isModal());

  form().MnuInfo->trigger();
  // A second trigger reuses the open window instead of making another.
  EXPECT_EQ(window_->about_window(), first);
  const QWidgetList windows = QApplication::topLevelWidgets();
  EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                          [](const QWidget* w) {
                            return w->objectName() == QStringLiteral("Info") && w->isVisible();
                          }),
            1);
  const auto* version = first->findChild<QLabel*>(QStringLiteral("Label2"));
  EXPECT_EQ(version->text(), QStringLiteral("Version 0.1    (14 Feb 2022)"));
  EXPECT_EQ(first->windowTitle(), QStringLiteral("Info"));

  first->close();
  // Closing only schedules deletion. Delivering DeferredDelete events deletes the window, after
  // which the main window no longer holds it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(window_->about_window(), nullptr);
  form().MnuInfo->trigger();
  EXPECT_NE(window_->about_window(), nullptr);
}

TEST(SpacecraftPicture, IsAGreyScalePictureOfTheGivenSize) {
  const QImage picture = SpacecraftPicture();
  EXPECT_EQ(picture.size(), QSize(300, 214));
  EXPECT_TRUE(picture.isGrayscale());
  // Something is drawn: more than a handful of grey levels.
  QSet<int> levels;
  // Samples every third pixel in each direction, which is enough to count the grey levels.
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
  // 200 paths are more than the command accepts.
  dialog_.Choose(paths);
  form().MnuOpenKISSFile->trigger();
  EXPECT_EQ(messages_.shown, std::vector<std::string>{"Es wurden zu viele Dateien ausgewählt!"});
  EXPECT_EQ(dialog_.filters, std::vector<std::string>{std::string(kKissFilter)});
  EXPECT_EQ(state().history.Count(), 0);
  EXPECT_TRUE(form().Text5->toPlainText().isEmpty());
  EXPECT_TRUE(form().Text1[0]->text().isEmpty());
  // With no pump turns, no import loop ran.
  EXPECT_EQ(pump_.turns, 0);
}

TEST(MessageText, IsUtf8) {
  // Decoding kTooManyFiles's bytes as UTF-8 must give the "ä" as one character.
  EXPECT_EQ(QString::fromUtf8(kTooManyFiles.data(), static_cast<qsizetype>(kTooManyFiles.size())),
            QStringLiteral("Es wurden zu viele Dateien ausgew\u00e4hlt!"));
}

}  // namespace
}  // namespace orvante::shell
