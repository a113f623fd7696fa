#pragma once

#include <span>
#include <string>
#include <string_view>

namespace orvante::service {

// What the command line of orvante-station asks for.
struct ServiceRequest {
  enum class Action { Run, Help, Version, UsageError };
  Action action = Action::Run;
  std::string config_file;  // --config FILE; empty: the window's folder rules
  std::string data_folder;  // --data-folder DIR; empty: the folder the rules give
  std::string error;        // for UsageError: one line without the program name
};

// The arguments after the program name; "--config=FILE" is read as "--config FILE".
ServiceRequest ParseServiceArguments(std::span<const std::string_view> args);

// The "Usage:" line and what follows, each line ending in "\n".
std::string ServiceHelpText();

}  // namespace orvante::service
