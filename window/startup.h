#pragma once

#include <QImage>
#include <memory>
#include <vector>

#include "window/main_window.h"

namespace orvante::window {

// The window's start after the application object exists: its desktop name and icon,
// conf.ini found (and written at the first start in installed use) by the folder rules,
// and the main window built on it, not yet shown.
std::unique_ptr<MainWindow> StartMainWindow();

// The application's icon drawn at the sizes the window system is given (16, 32, 64 and 128
// pixels).
std::vector<QImage> DrawApplicationIcon();

// Gives the application the icon once window has been drawn the first time, drawn meanwhile
// on a thread of its own: the drawing costs the window's first sight nothing.
void SetIconAfterFirstPaint(QWidget& window);

}  // namespace orvante::window
