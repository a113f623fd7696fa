/*
 * Starts the program. The arguments are parsed first, and help, version and usage errors are
 * answered on the standard streams before any toolkit or display is touched. Only a run request
 * creates the Qt application, sets its desktop name and icon, and loads the startup configuration.
 * That configuration comes from the program folder or the user's folders, with the built-in
 * defaults as a base. The main window is then shown until the event loop ends.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "orvante/version.h"
#include "shell/command_line.h"
#include "shell/folders.h"
#include "shell/qt/main_window.h"

namespace {

constexpr const char* kProgram = "orvante";

}  // namespace

int main(int argc, char* argv[]) {
  // Read before the toolkit starts, so that --help and --version need no display.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const orvante::shell::ProgramRequest request = orvante::shell::ParseProgramArguments(args);
  switch (request.action) {
    case orvante::shell::ProgramRequest::Action::Help:
      std::fputs(orvante::shell::ProgramHelpText().c_str(), stdout);
      return 0;
    case orvante::shell::ProgramRequest::Action::Version:
      std::fputs(orvante::VersionLine(kProgram).c_str(), stdout);
      return 0;
    // Usage errors exit with 2, while help and version exit with 0.
    case orvante::shell::ProgramRequest::Action::UsageError:
      std::fprintf(stderr, "%s: %s (try '%s --help')\n", kProgram, request.error.c_str(), kProgram);
      return 2;
    case orvante::shell::ProgramRequest::Action::Run:
      break;
  }

  QApplication app(argc, argv);
  // The same application id names the desktop file and, by literal concatenation, the icon
  // resource ":/icons/<id>.svg".
  QGuiApplication::setDesktopFileName(QStringLiteral(ORVANTE_APP_ID));
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/" ORVANTE_APP_ID ".svg")));

  // Portable beside a conf.ini, otherwise in the user's folders.
  const std::string program_folder =
      QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
  // qgetenv gives an empty value for an unset variable. Paths go through encodeName so the
  // std::string holds the file system's byte form.
  const orvante::shell::UserEnvironment environment{
      QFile::encodeName(QDir::homePath()).toStdString(), qgetenv("XDG_CONFIG_HOME").toStdString(),
      qgetenv("XDG_DATA_HOME").toStdString()};
  // The default configuration text is read from the program's built-in resources.
  QFile defaults(QStringLiteral(":/conf.ini.default"));
  defaults.open(QIODevice::ReadOnly);
  const QByteArray default_text = defaults.readAll();
  const orvante::shell::StartupConfiguration startup = orvante::shell::LoadStartupConfiguration(
      orvante::shell::FindProgramFolders(program_folder, environment), program_folder,
      std::string_view(default_text.constData(), static_cast<std::size_t>(default_text.size())));

  orvante::shell::MainWindow window(startup);
  window.show();
  // The event loop's return value becomes the exit code.
  return QApplication::exec();
}
