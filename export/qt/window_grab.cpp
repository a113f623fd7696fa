#include "export/qt/window_grab.h"

#include <QPixmap>
#include <QSaveFile>
#include <QWidget>

namespace orvante::exports {

bool WriteIndexedPng(const QImage& image, const QString& path, QString& reason) {
  if (image.isNull()) {
    reason = QStringLiteral("the window could not be copied");
    return false;
  }
  const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    reason = file.errorString();
    return false;
  }
  if (!indexed.save(&file, "PNG")) {
    reason = file.error() != QFileDevice::NoError ? file.errorString()
                                                  : QStringLiteral("the PNG could not be encoded");
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    reason = file.errorString();
    return false;
  }
  return true;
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
  QString why;
  const bool written =
      WriteIndexedPng(GrabClientArea(window_),
                      QString::fromLatin1(path.data(), static_cast<qsizetype>(path.size())), why);
  reason = why.toLatin1().toStdString();
  return written;
}

}  // namespace orvante::exports
