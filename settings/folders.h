#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/configuration.h"

namespace orvante::settings {

// The parts of the process environment that place the user's files; the caller reads them
// (empty when unset), so that logic never looks at the environment itself.
struct UserEnvironment {
  std::string home;             // HOME
  std::string xdg_config_home;  // XDG_CONFIG_HOME
  std::string xdg_data_home;    // XDG_DATA_HOME
};

// Where the program keeps its settings and capture files.
//   Portable use, when a conf.ini lies beside the executable: that conf.ini, and capture
//   files beside the executable.
//   Installed use otherwise: $XDG_CONFIG_HOME/orvante/conf.ini (default ~/.config) and
//   capture files in $XDG_DATA_HOME/orvante/captures (default ~/.local/share).
// CAPTURE_FOLDER in conf.ini overrides the capture folder in both uses.
struct ProgramFolders {
  bool portable = false;
  std::string configuration_folder;  // without a trailing separator
  std::string configuration_file;
  std::string capture_folder;  // the default one, before CAPTURE_FOLDER
  // Home of the program's other data (the frame archive): the program's folder, or
  // $XDG_DATA_HOME/orvante.
  std::string data_folder;
};

inline constexpr std::string_view kProgramFolderName = "orvante";

ProgramFolders FindProgramFolders(const std::string& program_folder,
                                  const UserEnvironment& environment);

// Portable use, whether or not a conf.ini lies beside the program.
ProgramFolders PortableFolders(const std::string& program_folder);

// What start-up found and did about conf.ini.
struct StartupConfiguration {
  Configuration configuration;
  // The capture folder in force: CAPTURE_FOLDER (relative to the folder of conf.ini) or the
  // default. No trailing separator.
  std::string capture_folder;
  // The first status line: which conf.ini was read, or why none was.
  std::string status;
  // The conf.ini start-up read (or would have read), for settings the window stores.
  std::string configuration_file;
  // ProgramFolders::data_folder, made when missing in installed use.
  std::string data_folder;
  // ProgramFolders::configuration_folder: where conf.ini is, and limits.ini beside it.
  std::string configuration_folder;
};

// Reads conf.ini; in installed use a missing conf.ini is first written with default_text,
// its folders created as needed. A folder or file that cannot be created gives a status
// line with the path and the reason, and the defaults. program_folder has no trailing
// separator.
StartupConfiguration LoadStartupConfiguration(const ProgramFolders& folders,
                                              const std::string& program_folder,
                                              std::string_view default_text);

// Creates folder and its missing parents. Empty when the folder exists afterwards;
// otherwise the status line text naming the folder and the reason.
std::string CreateFolder(const std::string& folder);

// The archive's file name in the folder the program keeps it in.
inline constexpr const char* kArchiveFileName = "orvante_archive.sqlite";

// The archive file that the ARCHIVE setting names: unset, the archive beside the program;
// "NO" in any case, none (the empty text); a relative path counts from the program folder.
std::string ArchivePath(const std::optional<std::string>& setting,
                        const std::string& program_folder);

}  // namespace orvante::settings
