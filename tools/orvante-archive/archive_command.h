#pragma once

#include <span>
#include <string>
#include <string_view>

namespace orvante::tools {

// The whole orvante-archive command on the arguments after the program name;
// program_folder is where the archive is kept when no --archive is given. Returns the exit
// status: 0 success, 1 the archive or a file could not be used, 2 a usage error.
int RunArchiveCommand(std::span<const std::string_view> args, const std::string& program_folder);

// The "Usage:" line and the description of every command and option.
std::string ArchiveHelpText();

}  // namespace orvante::tools
