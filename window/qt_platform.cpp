/*
 * Qt gives the station and presentation layers their platform dialogs and queries here: the
 * file-open dialog, message boxes, the state of Shift and the mouse, one turn of the event loop,
 * and the token prompt. Each dialog class holds its parent through a QPointer, so a parent that is
 * gone leaves a null parent. File names cross the boundary as the bytes of the local encoding.
 * Texts are shown through Latin1 or ReadableText.
 */
#include "window/qt_platform.h"

#include "window/display_text.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace orvante::window {

// Fields between '|' alternate between description and pattern, starting with a description. Only
// descriptions are kept, joined with ";;". For "A (*.a)|*.a|B (*.b)|*.b" the fields are "A (*.a)",
// "*.a", "B (*.b)" and "*.b", and the result is "A (*.a);;B (*.b)". An empty filter gives one
// empty description.
QString DialogFilter(std::string_view filter) {
  QStringList descriptions;
  std::size_t start = 0;
  bool description = true;
  // The `<=` lets a field after a trailing '|' be read as an empty one.
  while (start <= filter.size()) {
    auto end = filter.find('|', start);
    if (end == std::string_view::npos) end = filter.size();
    if (description) {
      descriptions << QString::fromLatin1(filter.substr(start, end - start));
    }
    description = !description;
    // After the last field `start` is size+1, which ends the loop.
    start = end + 1;
  }
  return descriptions.join(QStringLiteral(";;"));
}

station::FileDialog::Choice QtFileDialog::ChooseFiles(std::string_view filter,
                                                      const std::string& start_folder) {
  const QStringList names = QFileDialog::getOpenFileNames(
      parent_, QString(), QFile::decodeName(start_folder.c_str()), DialogFilter(filter));
  Choice choice;
  // A cancelled dialog returns the Choice as default-constructed, with no paths.
  if (names.isEmpty()) return choice;
  choice.outcome = Outcome::Chosen;
  for (const QString& name : names) {
    // File names are bytes on disk; they go to the file functions unchanged.
    choice.paths.push_back(QFile::encodeName(name).toStdString());
  }
  return choice;
}

void QtMessageBox::Show(std::string_view title, std::string_view text) {
  if (!title.empty()) {
    // A titled message becomes an information box with that title.
    QMessageBox::information(parent_, Latin1(title), ReadableText(text));
    return;
  }
  // Without a title, the box has no icon and takes the parent's window title. With no parent left,
  // the title is empty.
  QMessageBox box(QMessageBox::NoIcon, parent_ ? parent_->windowTitle() : QString(),
                  ReadableText(text), QMessageBox::Ok, parent_);
  box.exec();
}

bool QtKeyState::GroupChartRequested() {
  // True while Shift is held or the right mouse button is down at the moment of the call.
  return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier) ||
         QGuiApplication::mouseButtons().testFlag(Qt::RightButton);
}

void QtEventPump::Turn() {
  QCoreApplication::processEvents();
}

std::optional<std::string> QtTokenPrompt::AskToken() {
  bool given = false;
  const QString token = QInputDialog::getText(
      parent_, QStringLiteral("SatNOGS DB API token"),
      QStringLiteral("The fetch needs your SatNOGS DB API token (db.satnogs.org, your user "
                     "page, \"API Key\").\nIt is kept as SATNOGS_DB_TOKEN in conf.ini, "
                     "readable by you only."),
      QLineEdit::Password, QString(), &given);
  // A cancel, or a token of blanks only, gives nullopt. Otherwise the trimmed token is returned as
  // Latin-1 bytes, with its length passed explicitly.
  if (!given || token.trimmed().isEmpty()) return std::nullopt;
  const QByteArray bytes = token.trimmed().toLatin1();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace orvante::window
