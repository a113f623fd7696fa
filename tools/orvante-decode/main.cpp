/*
 * Runs the decode command on the arguments after the program name.
 */
#include <string_view>
#include <vector>

#include "tools/orvante-decode/decode_command.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  return orvante::tools::RunDecodeCommand(args);
}
