#pragma once

#include <QImage>
#include <QWidget>

namespace orvante::window {

// "Info": title, version, credits, a picture of the spacecraft and the disclaimer.
class AboutWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kVersionLine = "Version 0.1    (14 Feb 2022)";

  // A window of its own (no owner) that deletes itself when closed.
  AboutWindow();
};

// The 300 x 214 grey-scale picture of the spacecraft in orbit.
QImage SpacecraftPicture();

}  // namespace orvante::window
