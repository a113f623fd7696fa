#include "settings/folders.h"

#include <filesystem>
#include <system_error>

#include "export/safe_file.h"

namespace orvante::settings {
namespace {

namespace fs = std::filesystem;

std::string Joined(const std::string& folder, std::string_view name) {
  return (fs::path(folder) / name).string();
}

// A base folder of the user: the variable when it holds an absolute path (relative ones
// are to be ignored), else the fallback under HOME.
std::string BaseFolder(const std::string& variable, const std::string& home,
                       std::string_view fallback) {
  if (!variable.empty() && variable.front() == '/') return variable;
  return Joined(home, fallback);
}

std::string WithoutTrailingSeparators(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  return folder;
}

// The lines of conf.ini that were not used as written, for the first status line: the
// first few, and how many more the station window lists.
std::string ProblemsText(const std::vector<std::string>& problems) {
  constexpr std::size_t kNamed = 3;
  std::string text;
  for (std::size_t i = 0; i < problems.size() && i < kNamed; ++i)
    text += "; " + problems[i];
  if (problems.size() > kNamed) {
    text += "; " + std::to_string(problems.size() - kNamed) + " more in the station window";
  }
  return text;
}

}  // namespace

ProgramFolders FindProgramFolders(const std::string& program_folder,
                                  const UserEnvironment& environment) {
  const std::string beside = Joined(program_folder, kConfigurationFileName);
  std::error_code error;
  // A conf.ini that exists but cannot be read still means portable use: it is the one the
  // user put there, and the status line says it could not be read.
  if (fs::exists(fs::symlink_status(beside, error))) return PortableFolders(program_folder);
  ProgramFolders folders;
  folders.configuration_folder = Joined(
      BaseFolder(environment.xdg_config_home, environment.home, ".config"), kProgramFolderName);
  folders.configuration_file = Joined(folders.configuration_folder, kConfigurationFileName);
  folders.data_folder = Joined(
      BaseFolder(environment.xdg_data_home, environment.home, ".local/share"), kProgramFolderName);
  folders.capture_folder = Joined(folders.data_folder, "captures");
  return folders;
}

ProgramFolders PortableFolders(const std::string& program_folder) {
  ProgramFolders folders;
  folders.portable = true;
  folders.configuration_folder = program_folder;
  folders.configuration_file = Joined(program_folder, kConfigurationFileName);
  folders.capture_folder = program_folder;
  folders.data_folder = program_folder;
  return folders;
}

std::string CreateFolder(const std::string& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (!error && fs::is_directory(folder, error)) return {};
  return "The folder " + folder + " could not be created: " +
         (error ? error.message() : std::string("a file of that name is in the way"));
}

StartupConfiguration LoadStartupConfiguration(const ProgramFolders& folders,
                                              const std::string& program_folder,
                                              std::string_view default_text) {
  StartupConfiguration startup;
  const std::string& path = folders.configuration_file;
  std::string reason;
  bool written_now = false;
  std::error_code error;
  if (!folders.portable && !fs::exists(fs::symlink_status(path, error))) {
    reason = CreateFolder(folders.configuration_folder);
    if (reason.empty()) reason = exports::WriteFileSafely(path, default_text);
    written_now = reason.empty();
    if (!written_now) startup.status = path + " could not be written: " + reason;
  }
  if (startup.status.empty()) {
    startup.configuration = LoadConfiguration(folders.configuration_folder);
    if (!startup.configuration.file_read) {
      startup.status = path + " could not be read: " + startup.configuration.read_error;
    }
  }

  if (!startup.status.empty()) {
    startup.configuration = Configuration();
    startup.configuration.image_path = program_folder + '/';
    startup.status += "; default settings";
  } else {
    startup.status = "Settings read from " + path;
    if (written_now) startup.status += " (written with the defaults at this first start)";
    startup.status += ProblemsText(startup.configuration.problems);
  }

  startup.configuration_file = path;
  startup.data_folder = folders.data_folder;
  startup.configuration_folder = folders.configuration_folder;
  // The archive opens at start-up; a folder that cannot be made shows as its failure.
  if (!folders.portable) CreateFolder(folders.data_folder);

  Configuration& configuration = startup.configuration;
  startup.capture_folder = folders.capture_folder;
  if (configuration.capture_folder) {
    startup.capture_folder = WithoutTrailingSeparators(
        (fs::path(folders.configuration_folder) / *configuration.capture_folder).string());
  }
  // Installed, the program's folder is not the user's: snapshots go with the captures.
  if (!folders.portable && !configuration.image_path_set) {
    configuration.image_path = startup.capture_folder + '/';
  }
  return startup;
}

std::string ArchivePath(const std::optional<std::string>& setting,
                        const std::string& program_folder) {
  const std::filesystem::path folder(program_folder);
  if (!setting) return (folder / kArchiveFileName).string();
  if (setting->size() == 2 && (setting->front() == 'N' || setting->front() == 'n') &&
      (setting->back() == 'O' || setting->back() == 'o')) {
    return {};
  }
  if (setting->empty()) return (folder / kArchiveFileName).string();
  return (folder / *setting).string();
}

}  // namespace orvante::settings
