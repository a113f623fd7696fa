#pragma once

#include <span>
#include <string>
#include <string_view>

#include "settings/folders.h"

namespace orvante::tools {

// The archive the window keeps for the same user and program folder: the ARCHIVE setting
// of the conf.ini the window reads (read here, never written), or orvante_archive.sqlite in
// the data folder; a relative ARCHIVE counts from the data folder. Empty for ARCHIVE=NO.
std::string WindowArchivePath(const settings::ProgramFolders& folders);

// The whole orvante-archive command on the arguments after the program name;
// default_archive is the archive used when no --archive is given (empty: none, which is
// then a usage error). Returns the exit status: 0 success, 1 the archive or a file could
// not be used, 2 a usage error.
int RunArchiveCommand(std::span<const std::string_view> args, const std::string& default_archive);

// The "Usage:" line and the description of every command and option.
std::string ArchiveHelpText();

}  // namespace orvante::tools
