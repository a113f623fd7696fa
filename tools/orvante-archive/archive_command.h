#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "archive/archive.h"
#include "fetch/fetch_job.h"
#include "settings/folders.h"

namespace orvante::tools {

// Runs a SatNOGS database fetch into the archive to its end, telling its progress on
// standard error and its outcome on standard output; gives the exit status. main.cpp
// supplies it where the program is built with the network.
using FetchRunner = std::function<int(archive::Archive& store, const fetch::FetchRequest& request)>;

// The whole orvante-archive command on the arguments after the program name;
// program_folder is where the archive is kept when no --archive is given. Returns the exit
// status: 0 success, 1 the archive or a file could not be used, 2 a usage error.
int RunArchiveCommand(std::span<const std::string_view> args, const std::string& program_folder);
// The same with the environment that places conf.ini and the archive for "fetch", and the
// fetch itself (none: "fetch" says this build cannot fetch).
int RunArchiveCommand(std::span<const std::string_view> args, const std::string& program_folder,
                      const settings::UserEnvironment& environment, const FetchRunner& fetch);

// The "Usage:" line and the description of every command and option.
std::string ArchiveHelpText();

}  // namespace orvante::tools
