#include <filesystem>
#include <string_view>
#include <vector>

#include "tools/orvante-archive/archive_command.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  return orvante::tools::RunArchiveCommand(args, error ? "." : program.parent_path().string());
}
