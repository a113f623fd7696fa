#include <QApplication>

#include "shell/qt/main_window.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  orvante::shell::MainWindow window(QCoreApplication::applicationDirPath());
  window.show();
  return QApplication::exec();
}
