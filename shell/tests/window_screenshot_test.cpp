#include <QAction>
#include <QImage>
#include <QPixmap>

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
  FillHistory(120);
  window_->SetOptionSelected(0, true);
  state().SelectField(0);
  state().RefreshBrowser();
  for (int i = 0; i < 5; ++i)
    QCoreApplication::processEvents();
  ASSERT_TRUE(window_->grab().save(path));
}

TEST_F(WindowScreenshot, AboutWindow) {
  const QString path = qEnvironmentVariable("ORVANTE_ABOUT_SCREENSHOT");
  if (path.isEmpty()) GTEST_SKIP() << "set ORVANTE_ABOUT_SCREENSHOT to a PNG path";
  form().MnuInfo->trigger();
  for (int i = 0; i < 5; ++i)
    QCoreApplication::processEvents();
  ASSERT_TRUE(window_->about_window()->grab().save(path));
}

}  // namespace
}  // namespace orvante::shell
