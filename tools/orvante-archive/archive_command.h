#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "fetch/fetch_job.h"
#include "settings/folders.h"
#include "settings/station_lock.h"

namespace orvante::tools {

// Runs a SatNOGS database fetch into the archive to its end, telling its progress on
// standard error and its outcome on standard output; gives the exit status. main.cpp
// supplies it where the program is built with the network.
using FetchRunner = std::function<int(archive::Archive& store, const fetch::FetchRequest& request)>;

// Takes the station lock of the folders (settings/station_lock.h); main.cpp supplies it where
// the program is built with Qt. None: the archive is written without the lock.
using StationLockTaker =
    std::function<std::unique_ptr<settings::StationLock>(const std::vector<std::string>& folders)>;

// The whole orvante-archive command on the arguments after the program name;
// program_folder is where the archive is kept when no --archive is given. Returns the exit
// status: 0 success, 1 the archive or a file could not be used, 2 a usage error.
int RunArchiveCommand(std::span<const std::string_view> args, const std::string& program_folder);
// The same with the environment that places conf.ini and the archive for "fetch", and the
// fetch itself (none: "fetch" says this build cannot fetch). The commands that write the
// archive (load, fetch) first take the station lock of the archive's folder with take_lock,
// and write nothing while another program (the window) is the station there: exit status 1.
int RunArchiveCommand(std::span<const std::string_view> args, const std::string& program_folder,
                      const settings::UserEnvironment& environment, const FetchRunner& fetch,
                      const StationLockTaker& take_lock = {});

// The "Usage:" line and the description of every command and option.
std::string ArchiveHelpText();

}  // namespace orvante::tools
