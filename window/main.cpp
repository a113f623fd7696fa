#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "orvante/version.h"
#include "settings/command_line.h"
#include "settings/folders.h"
#include "window/main_window.h"

namespace {

constexpr const char* kProgram = "orvante";

}  // namespace

int main(int argc, char* argv[]) {
  // Read before the toolkit starts, so that --help and --version need no display.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const orvante::settings::ProgramRequest request = orvante::settings::ParseProgramArguments(args);
  switch (request.action) {
    case orvante::settings::ProgramRequest::Action::Help:
      std::fputs(orvante::settings::ProgramHelpText().c_str(), stdout);
      return 0;
    case orvante::settings::ProgramRequest::Action::Version:
      std::fputs(orvante::VersionLine(kProgram).c_str(), stdout);
      return 0;
    case orvante::settings::ProgramRequest::Action::UsageError:
      std::fprintf(stderr, "%s: %s (try '%s --help')\n", kProgram, request.error.c_str(), kProgram);
      return 2;
    case orvante::settings::ProgramRequest::Action::Run:
      break;
  }

  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral(ORVANTE_APP_ID));
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/" ORVANTE_APP_ID ".svg")));

  // Portable beside a conf.ini, otherwise in the user's folders.
  const std::string program_folder =
      QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
  const orvante::settings::UserEnvironment environment{
      QFile::encodeName(QDir::homePath()).toStdString(), qgetenv("XDG_CONFIG_HOME").toStdString(),
      qgetenv("XDG_DATA_HOME").toStdString()};
  QFile defaults(QStringLiteral(":/conf.ini.default"));
  defaults.open(QIODevice::ReadOnly);
  const QByteArray default_text = defaults.readAll();
  const orvante::settings::StartupConfiguration startup =
      orvante::settings::LoadStartupConfiguration(
          orvante::settings::FindProgramFolders(program_folder, environment), program_folder,
          std::string_view(default_text.constData(),
                           static_cast<std::size_t>(default_text.size())));

  orvante::window::MainWindow window(startup);
  window.show();
  return QApplication::exec();
}
