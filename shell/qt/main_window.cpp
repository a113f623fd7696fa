#include "shell/qt/main_window.h"

namespace orvante::shell {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("ORVANTE-1 Telemetry Decoder"));
}

}  // namespace orvante::shell
