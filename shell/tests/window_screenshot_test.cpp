#include <QAction>
#include <QImage>
#include <QPixmap>
#include <fstream>

#include "shell/tests/window_fixture.h"

namespace orvante::shell {
namespace {

using WindowScreenshot = WindowTest;

// Writes the picture of the window after an import to $ORVANTE_SCREENSHOT, a reference for
// people reviewing the layout (it is not compared with anything).
TEST_F(WindowScreenshot, AfterAnImport) {
  const QString path = qEnvironmentVariable("ORVANTE_SCREENSHOT");
  if (path.isEmpty()) GTEST_SKIP() << "set ORVANTE_SCREENSHOT to a PNG path";
  window_->show();
  const std::string capture =
      folder_.filePath(QStringLiteral("2022-02-14_orvante.kss")).toStdString();
  std::ofstream(capture, std::ios::binary) << CaptureBytes(1, 120);
  dialog_.Choose({capture});
  form().open_kiss_file->trigger();
  for (int i = 0; i < 5; ++i)
    QCoreApplication::processEvents();
  ASSERT_TRUE(window_->grab().save(path));
}

TEST_F(WindowScreenshot, AboutWindow) {
  const QString path = qEnvironmentVariable("ORVANTE_ABOUT_SCREENSHOT");
  if (path.isEmpty()) GTEST_SKIP() << "set ORVANTE_ABOUT_SCREENSHOT to a PNG path";
  form().about->trigger();
  for (int i = 0; i < 5; ++i)
    QCoreApplication::processEvents();
  ASSERT_TRUE(window_->about_window()->grab().save(path));
}

}  // namespace
}  // namespace orvante::shell
