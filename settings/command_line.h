#pragma once

#include <span>
#include <string>
#include <string_view>

namespace orvante::settings {

// What the command line of the window program asks for. It is read before the window
// toolkit starts, so --help and --version need no display.
struct ProgramRequest {
  enum class Action { Run, Help, Version, UsageError };
  Action action = Action::Run;
  std::string error;  // for UsageError: one line without the program name
};

// The arguments after the program name. The toolkit's own options (-platform NAME,
// -style NAME, ...) are left for it and count as Run.
ProgramRequest ParseProgramArguments(std::span<const std::string_view> args);

// The "Usage:" line and what follows, each line ending in "\n".
std::string ProgramHelpText();

}  // namespace orvante::settings
