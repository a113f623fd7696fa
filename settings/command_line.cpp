/*
 * Sorts the window program's arguments before the toolkit starts, so help and version need no
 * display. ParseProgramArguments walks the arguments once from left to right: -h/--help or
 * --version ends the scan with that action, a known toolkit option is skipped together with its
 * value, and anything else ends it with a usage error and a one-line message. ProgramHelpText
 * gives the fixed text for --help.
 */
#include "settings/command_line.h"

#include <algorithm>
#include <array>

namespace orvante::settings {
namespace {

// Options the window toolkit reads from the command line itself, with or without a value.
constexpr std::array<std::string_view, 16> kToolkitOptionsWithValue = {
    "platform",     "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon",  "qwindowtitle",       "session",       "display", "geometry",
    "style",        "stylesheet",         "name",          "title",   "visual",
    "qmljsdebugger"};
// Flags take no value: written with "=" they are not in the list above, so "-reverse=1" fails as
// an unknown option.
constexpr std::array<std::string_view, 5> kToolkitFlags = {"reverse", "widgetcount", "nograb",
                                                           "dograb", "sync"};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

ProgramRequest ParseProgramArguments(std::span<const std::string_view> args) {
  ProgramRequest request;
  // Marks the request as a usage error and returns a copy of it, so each caller writes return
  // fail(...).
  const auto fail = [&request](std::string message) {
    request.action = ProgramRequest::Action::UsageError;
    request.error = std::move(message);
    return request;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // The first decisive argument wins: {"-h", "-x"} gives Help, while {"-x", "-h"} fails on "-x"
    // first.
    if (arg == "-h" || arg == "--help") {
      request.action = ProgramRequest::Action::Help;
      return request;
    }
    if (arg == "--version") {
      request.action = ProgramRequest::Action::Version;
      return request;
    }
    // A lone "-" or a word without a dash, such as a file name, is refused here.
    if (arg.size() < 2 || arg[0] != '-')
      return fail("unexpected argument '" + std::string(arg) + "'");
    // The toolkit takes its options with one dash or two, and a few of them with "=".
    std::string_view name = arg.substr(arg.starts_with("--") ? 2 : 1);
    // With "=" the value is part of this argument: "--style=fusion" gives the name "style" and
    // nothing further to skip.
    const auto equals = name.find('=');
    const bool value_attached = equals != std::string_view::npos;
    if (value_attached) name = name.substr(0, equals);
    if (Contains(kToolkitFlags, name) && !value_attached) continue;
    if (!Contains(kToolkitOptionsWithValue, name)) {
      return fail("unknown option '" + std::string(arg) + "'");
    }
    if (value_attached) continue;
    if (i + 1 == args.size()) return fail("option '" + std::string(arg) + "' needs a value");
    // The next argument is taken as the value without a check, so in "-style -h" the "-h" is a
    // style name, not a request for help.
    ++i;
  }
  return request;
}

std::string ProgramHelpText() {
  return "Usage: orvante [OPTION]...\n"
         "Decodes the telemetry beacons of the ORVANTE-1 satellite in one window: live from a\n"
         "KISS server over TCP, from KISS capture files and from SatNOGS CSV exports.\n"
         "\n"
         "  -h, --help     show this help and exit\n"
         "      --version  show the version and exit\n"
         "\n"
         "The Qt toolkit's own options, such as -platform NAME and -style NAME, are passed\n"
         "on to it.\n"
         "\n"
         "Exit status: 0 when the window was closed, 2 on a usage error.\n"
         "\n"
         "Files:\n"
         "When a conf.ini lies beside the program, the program reads it there and writes its\n"
         "capture files beside itself. Otherwise it reads $XDG_CONFIG_HOME/orvante/conf.ini\n"
         "(~/.config/orvante/conf.ini when XDG_CONFIG_HOME is unset), which it writes with\n"
         "commented default settings at the first start, and writes the daily capture files\n"
         "to $XDG_DATA_HOME/orvante/captures (~/.local/share/orvante/captures). The key\n"
         "CAPTURE_FOLDER of conf.ini names another capture folder.\n";
}

}  // namespace orvante::settings
