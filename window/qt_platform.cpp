#include "window/qt_platform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

namespace orvante::window {

QString DialogFilter(std::string_view filter) {
  QStringList descriptions;
  std::size_t start = 0;
  bool description = true;
  while (start <= filter.size()) {
    auto end = filter.find('|', start);
    if (end == std::string_view::npos) end = filter.size();
    if (description) {
      descriptions << QString::fromLatin1(filter.substr(start, end - start));
    }
    description = !description;
    start = end + 1;
  }
  return descriptions.join(QStringLiteral(";;"));
}

station::FileDialog::Choice QtFileDialog::ChooseFiles(std::string_view filter,
                                                      const std::string& start_folder) {
  const QStringList names = QFileDialog::getOpenFileNames(
      parent_, QString(), QFile::decodeName(start_folder.c_str()), DialogFilter(filter));
  Choice choice;
  if (names.isEmpty()) return choice;
  choice.outcome = Outcome::Chosen;
  for (const QString& name : names) {
    // File names are bytes on disk; they go to the file functions unchanged.
    choice.paths.push_back(QFile::encodeName(name).toStdString());
  }
  return choice;
}

void QtMessageBox::Show(std::string_view text) {
  QMessageBox box(QMessageBox::NoIcon, parent_ ? parent_->windowTitle() : QString(),
                  QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                  QMessageBox::Ok, parent_);
  box.exec();
}

bool QtKeyState::GroupChartRequested() {
  return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier) ||
         QGuiApplication::mouseButtons().testFlag(Qt::RightButton);
}

void QtEventPump::Turn() {
  QCoreApplication::processEvents();
}

}  // namespace orvante::window
