/*
 * Entry point. It parses the command line first, answers help, version and usage errors on the
 * standard streams, and only for a run request creates the Qt application, builds the main window
 * and enters the event loop.
 */
#include <QApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "orvante/version.h"
#include "settings/command_line.h"
#include "window/startup.h"

namespace {

// Used in the version line and in the error message prefix.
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
      // Usage errors exit with 2, while help and version exit with 0.
      return 2;
    case orvante::settings::ProgramRequest::Action::Run:
      break;
  }

  // Created only after parsing, so only a real run needs a display.
  QApplication app(argc, argv);
  // The window is held until exec returns, so it outlives the event loop.
  const std::unique_ptr<orvante::window::MainWindow> window = orvante::window::StartMainWindow();
  window->show();
  return QApplication::exec();
}
