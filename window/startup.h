#pragma once

#include <memory>

#include "window/main_window.h"

namespace orvante::window {

// The window's start after the application object exists: its desktop name and icon,
// conf.ini found (and written at the first start in installed use) by the folder rules,
// and the main window built on it, not yet shown.
std::unique_ptr<MainWindow> StartMainWindow();

}  // namespace orvante::window
