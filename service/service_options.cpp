/*
 * Turns the service's command-line arguments into a ServiceRequest and holds its help text.
 * Arguments are read left to right. --help or --version ends parsing at once, so nothing after
 * them is checked, and the first bad argument ends it with a UsageError. Only --config and
 * --data-folder take values, given after "=" or as the next argument. An option given twice keeps
 * its last value.
 */
#include "service/service_options.h"

namespace orvante::service {

ServiceRequest ParseServiceArguments(std::span<const std::string_view> args) {
  ServiceRequest request;
  // fail sets action and error and returns a copy of request, which each caller returns at once.
  const auto fail = [&request](std::string message) {
    request.action = ServiceRequest::Action::UsageError;
    request.error = std::move(message);
    return request;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "-h" || arg == "--help") {
      request.action = ServiceRequest::Action::Help;
      return request;
    }
    if (arg == "--version") {
      request.action = ServiceRequest::Action::Version;
      return request;
    }
    std::string_view name = arg;
    std::string_view value;
    bool has_value = false;
    // Only an argument starting with "--" is split, at its first "=". "--config=a=b" gives the
    // name "--config" and the value "a=b", while "-x=1" is looked up whole and rejected.
    if (const auto equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
      has_value = true;
    }
    std::string* target = nullptr;
    if (name == "--config") target = &request.config_file;
    if (name == "--data-folder") target = &request.data_folder;
    if (target == nullptr) {
      // Text without a leading '-' is a stray argument, anything else is an unknown option. Both
      // messages quote the whole argument, including any "=value".
      if (!arg.starts_with('-')) return fail("unexpected argument '" + std::string(arg) + "'");
      return fail("unknown option '" + std::string(arg) + "'");
    }
    if (!has_value) {
      // The next argument is taken as the value even when it starts with '-', so "--config --help"
      // sets config_file to "--help".
      if (i + 1 == args.size()) return fail("option '" + std::string(arg) + "' needs a value");
      value = args[++i];
    }
    // An empty value fails in both forms, "--config=" and "--config" followed by "". This message
    // names only the option, without any "=".
    if (value.empty()) return fail("option '" + std::string(name) + "' needs a value");
    *target = value;
  }
  // With no arguments, the request is Run with both paths empty.
  return request;
}

std::string ServiceHelpText() {
  // A single literal in which every line ends in "\n", as the declaration promises.
  return "Usage: orvante-station [OPTION]...\n"
         "Runs the ORVANTE-1 ground station without a window, as a service: live frames from\n"
         "one or more KISS servers over TCP (or a serial TNC) are decoded, appended to the\n"
         "daily capture file, kept in the frame archive and shared as conf.ini says. Each\n"
         "connection that fails or is lost is tried again (after 1 s, doubling up to 60 s).\n"
         "\n"
         "      --config FILE       read FILE instead of the usual conf.ini; relative paths in\n"
         "                          it count from its folder\n"
         "      --data-folder DIR   keep the archive and the capture files (in captures/)\n"
         "                          in DIR; with --config the default is the folder of FILE\n"
         "  -h, --help              show this help and exit\n"
         "      --version           show the version and exit\n"
         "\n"
         "The keys of conf.ini are those of the window program; TCP_SERVERS=host:port,...\n"
         "names more KISS servers beside TCP_SERVER and TCP_PORT. Keys only the window uses\n"
         "are ignored; an unknown key or a value that cannot be read is named in the log.\n"
         "\n"
         "Log: one line per event on standard error, with the syslog level in front (\"<3>\"\n"
         "errors to \"<7>\" debugging), as the systemd journal reads it, and a summary line\n"
         "every hour. Under systemd (Type=notify) the service tells when it is ready, keeps\n"
         "its status line current and answers the watchdog (WatchdogSec=).\n"
         "\n"
         "Signals: SIGTERM and SIGINT end it cleanly: the frames received so far are in the\n"
         "capture file and the archive, and the sharing outbox keeps what is not yet sent.\n"
         "\n"
         "Exit status: 0 after SIGTERM or SIGINT, 1 when the station cannot start, 2 on a\n"
         "usage error.\n"
         "\n"
         "Files:\n"
         "Without --config, conf.ini is found as the window program finds it: beside the\n"
         "program, or $XDG_CONFIG_HOME/orvante/conf.ini (~/.config/orvante/conf.ini). The\n"
         "system service reads /etc/orvante/conf.ini and keeps its data in /var/lib/orvante;\n"
         "the user service (systemctl --user) uses the user's folders.\n";
}

}  // namespace orvante::service
