#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "settings/folders.h"
#include "tools/orvante-archive/archive_command.h"

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  // The window's folders: beside the program in portable use, the user's data folder
  // when installed.
  const orvante::settings::ProgramFolders folders = orvante::settings::FindProgramFolders(
      error ? "." : program.parent_path().string(),
      {Variable("HOME"), Variable("XDG_CONFIG_HOME"), Variable("XDG_DATA_HOME")});
  if (!folders.portable) orvante::settings::CreateFolder(folders.data_folder);
  return orvante::tools::RunArchiveCommand(args, orvante::tools::WindowArchivePath(folders));
}
