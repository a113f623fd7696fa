/*
 * Starts the orvante-archive command with the arguments after the program name. The program folder
 * is the parent of the executable read from /proc/self/exe, or "." when that link cannot be read.
 * HOME, XDG_CONFIG_HOME and XDG_DATA_HOME form the user environment. Builds with
 * ORVANTE_ARCHIVE_FETCH pass the Qt fetch and station lock; other builds pass empty functions.
 */
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "settings/folders.h"
#include "tools/orvante-archive/archive_command.h"
#ifdef ORVANTE_ARCHIVE_FETCH
#include "tools/orvante-archive/fetch_runner.h"
#endif

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable gives an empty string.
  return value ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::error_code error;
  // The error_code overload reports failure in error instead of throwing.
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  const orvante::settings::UserEnvironment environment{
      Environment("HOME"), Environment("XDG_CONFIG_HOME"), Environment("XDG_DATA_HOME")};
#ifdef ORVANTE_ARCHIVE_FETCH
  const orvante::tools::FetchRunner fetch = orvante::tools::RunFetch;
  const orvante::tools::StationLockTaker take_lock = orvante::settings::TakeStationLock;
#else
  const orvante::tools::FetchRunner fetch;
  const orvante::tools::StationLockTaker take_lock;
#endif
  return orvante::tools::RunArchiveCommand(args, error ? "." : program.parent_path().string(),
                                           environment, fetch, take_lock);
}
