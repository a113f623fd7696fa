#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>

#include "intake/tests/temp_dir.h"
#include "orvante/version.h"
#include "shell/qt/qt_platform.h"

namespace orvante::shell {
namespace {

TEST(InstalledWindow, IconAndDefaultSettingsAreResourcesOfTheProgram) {
  const QIcon icon(QStringLiteral(":/icons/" ORVANTE_APP_ID ".svg"));
  ASSERT_FALSE(icon.isNull()) << "the SVG icon engine is missing (Debian package libqt6svg6)";
  const QImage picture = icon.pixmap(64, 64).toImage();
  EXPECT_EQ(picture.size(), QSize(64, 64));
  // Drawn, not blank: the dark sky in the middle of the left edge.
  EXPECT_LT(qGray(picture.pixel(4, 32)), 80);

  QFile defaults(QStringLiteral(":/conf.ini.default"));
  ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
  EXPECT_TRUE(defaults.readAll().contains("TCP_PORT=8001\r\n"));
}

TEST(InstalledWindow, FileDialogOpensInTheStartFolder) {
  intake::TempDir folder;
  QWidget parent;
  QtFileDialog dialog(&parent);
  dialog.SetStartFolder(QString::fromStdString(folder.Path()));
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
  EXPECT_EQ(dialog.ChooseFiles("KISS Files (*.kss)|*.kss").outcome, FileDialog::Outcome::Cancelled);
  EXPECT_EQ(shown, QFileInfo(QString::fromStdString(folder.Path())).absoluteFilePath());
}

}  // namespace
}  // namespace orvante::shell
