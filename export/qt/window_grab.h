#pragma once

#include <QImage>
#include <QMainWindow>
#include <QString>

#include <string>

#include "export/window_snapshot.h"

namespace orvante::exports {

// Writes image as a PNG of at most 256 colours at path, the file name's bytes as the system
// knows them, the way every export is written (SafeFile): a failed write leaves neither a
// partial file nor a damaged older one. false with reason.
bool WriteIndexedPng(const QImage& image, const std::string& path, std::string& reason);

// The central widget of window, the area below the menu bar, as it looks now.
QImage GrabClientArea(QMainWindow& window);

// SnapshotWindow over a main window and its "B" box and "S" button.
class QtSnapshotWindow : public SnapshotWindow {
 public:
  QtSnapshotWindow(QMainWindow& window, QWidget& bar_chart_box, QWidget& snapshot_button)
      : window_(window), bar_chart_box_(bar_chart_box), snapshot_button_(snapshot_button) {}
  void SetSnapshotControlsVisible(bool visible) override;
  bool WriteClientAreaPng(const std::string& path, std::string& reason) override;

 private:
  QMainWindow& window_;
  QWidget& bar_chart_box_;
  QWidget& snapshot_button_;
};

}  // namespace orvante::exports
