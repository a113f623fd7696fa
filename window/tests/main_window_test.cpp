/*
 * Builds the main window from a folder that does not exist, shows it, and checks that it is
 * visible with its title.
 */
#include <gtest/gtest.h>

#include "window/main_window.h"

namespace orvante::window {
namespace {

TEST(MainWindow, OpensWithItsTitle) {
  MainWindow window(QStringLiteral("/nonexistent"));
  window.show();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("ORVANTE-1 Telemetry Decoder"));
}

}  // namespace
}  // namespace orvante::window
