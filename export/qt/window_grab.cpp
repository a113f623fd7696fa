/*
 * Writes the central widget of a Qt main window as a palette PNG. GrabClientArea renders the
 * widget. WriteIndexedPng reduces the image to 256 colours, encodes it in memory and hands the
 * bytes to WriteFileSafely. QtSnapshotWindow ties both to a window and hides or shows its two
 * controls.
 */
#include "export/qt/window_grab.h"

#include <QBuffer>
#include <QPixmap>
#include <QWidget>

#include "export/safe_file.h"

namespace orvante::exports {

bool WriteIndexedPng(const QImage& image, const std::string& path, std::string& reason) {
  if (image.isNull()) {
    reason = "the window could not be copied";
    return false;
  }
  // Threshold dithering gives each pixel one palette colour without scattering error, so a plain
  // background stays one colour.
  const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // Encoding into memory first means a failed encode touches no file.
  if (!indexed.save(&buffer, "PNG")) {
    reason = "the PNG could not be encoded";
    return false;
  }
  reason = WriteFileSafely(path,
                           std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
  return reason.empty();
}

QImage GrabClientArea(QMainWindow& window) {
  QWidget* client = window.centralWidget();
  return client == nullptr ? QImage() : client->grab().toImage();
}

void QtSnapshotWindow::SetSnapshotControlsVisible(bool visible) {
  bar_chart_box_.setVisible(visible);
  snapshot_button_.setVisible(visible);
}

bool QtSnapshotWindow::WriteClientAreaPng(const std::string& path, std::string& reason) {
  return WriteIndexedPng(GrabClientArea(window_), path, reason);
}

}  // namespace orvante::exports
