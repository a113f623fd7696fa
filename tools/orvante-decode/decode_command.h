#pragma once

#include <span>
#include <string_view>

namespace orvante::tools {

// The whole orvante-decode command on the arguments after the program name. Returns the
// exit status: 0 success, 1 an input could not be read or an output not written, 2 a
// usage error.
int RunDecodeCommand(std::span<const std::string_view> args);

}  // namespace orvante::tools
